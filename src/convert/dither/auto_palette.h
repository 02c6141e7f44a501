// Choosing a mode's palette from the colours a picture uses most.
#pragma once

#include "convert/dither/colour_distance.h"
#include "convert/machine/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Counts the image's pixels by nearest fixed colour and puts the n most frequent fixed colours,
// most frequent first, into slots 0..n-1 of the mode's row; other slots and rows are untouched
// and a mode number without colours writes nothing. Method 0 counts the image as it is; any
// other method counts it reduced to mode 2's current row by the "Simple" dither at strength 100.
// When that reduction fails (it reports its own reason) the palette is left unchanged. Nearest
// colours, in the count and in the reduction, are those of the distance.
void AutoPalette(const RasterImage& image, int mode, int method, PaletteTable& palette,
                 const ColourDistance& distance = {});

}  // namespace zarbex
