// The remap stage: a working copy reduced to the mode's palette by the settings' method. This is
// where the optimising method, a search over the engine's results, is chosen over the engine,
// and mode 7's row search for a teletext screen.
#pragma once

#include <functional>
#include <memory>

#include "convert/dither/remap_image.h"
#include "convert/machine/screen_mode.h"
#include "convert/search/quality_score.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/image_rect.h"
#include "imaging/raster_image.h"

namespace zarbex {

// A new image of the source's size holding only the mode's slot Colours (or, for the copying
// codes, the source's pixels). On a bad argument the reason is reported and the result is none.
std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette,
                                        const RemapOptions& options = {});

// The remap stage: the picture area of the working copy reduced with the settings' mode,
// method, strength and palette, the rest filled with the border slot's colour. Only the area
// is remapped, so no error spreads into or out of the border. None after a failure, which has
// been reported. The optimising method follows the progress (false stops it, keeping the
// nearest screen so far), chooses its start by the reference (none: the working copy as seen)
// and refines towards the whole working copy, border included, changing only the area, on
// `threads` threads (0: one a processor) with the same result on any number. For mode 7 the
// row search (SearchTeletextScreen) chooses the screen, border and all, as seen from the
// settings' viewing distance, following the progress on `threads` threads, and the result is
// its code image (TeletextCodeImage); method, strength and palette do not apply, and a stopped
// search gives none without a report.
std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working, const PixelRect& area,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress = {},
                                          const QualityReference* reference = nullptr,
                                          int threads = 0);
// The whole working copy, as without any geometry.
std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress = {},
                                          const QualityReference* reference = nullptr,
                                          int threads = 0);

}  // namespace zarbex
