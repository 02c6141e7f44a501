// Choosing the method, strength, scan order, colour matching and palette for a mode by how the
// result looks from the viewing distance.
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

// How the search runs, beside what it searches.
struct BestSearch {
  // Whether the strength is chosen too; otherwise the given settings' strength is kept.
  bool choose_strength = true;
  // Threads sharing the search, 0 for one a processor; the choice is the same for any number.
  int threads = 0;
  // Called on the calling thread with the fraction done; false stops the search, which then
  // finds nothing.
  std::function<bool(double fraction)> progress = {};
};

// The search, for the given settings' mode, on the working copy's picture area (the rest is
// border, as FindBestPalette has it), scored against the reference, which sets the viewing
// distance: every listed method but the optimising one with each matching, on the given
// palette; for the best few, the other scan order and lower strengths, which calm a texture the
// eye would see; then every palette for the best of all, and the palettes that ranked best for
// the next; then the optimising method, its start tried on the palettes that ranked best and
// the best start refined, kept when it scores better still. Deterministic.
BestSettings FindBestSettings(const RasterImage& working, const PixelRect& area,
                              const QualityReference& reference,
                              const ConversionSettings& given, const BestSearch& search = {});

}  // namespace zarbex
