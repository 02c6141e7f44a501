// Choosing the method, scan order, colour matching and palette for a mode by how the result
// looks.
#pragma once

#include <functional>
#include <memory>

#include "convert/search/quality_score.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/raster_image.h"

namespace zarbex {

struct BestSettings {
  ConversionSettings settings;          // the given ones with the choices made
  std::unique_ptr<RasterImage> screen;  // the result with them; none when nothing was found
  double score = 0;
};

// The search, for the given settings' mode and strength, on the working copy's picture area
// (the rest is border, as FindBestPalette has it): every listed method but the optimising
// one, with each scan order it can tell apart and each matching, on the given palette; then
// every palette for the few that scored best; then the optimising method with the palette that
// suits its start, kept when it scores better still. Deterministic, on any number of threads
// (0: one a processor). The progress is called on the calling thread; false stops the search,
// which then finds nothing.
BestSettings FindBestSettings(const RasterImage& working, const PixelRect& area,
                              const QualityReference& reference,
                              const ConversionSettings& given,
                              const std::function<bool(double fraction)>& progress = {},
                              int threads = 0);

}  // namespace zarbex
