// Reduction of an image to a mode's palette, with optional error diffusion.
#pragma once

#include <memory>

#include "convert/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The Colour of the nearest of slots 0..count-1 of the mode's row by squared RGB distance; the
// lowest slot wins ties, and count 0 gives black.
Colour FindNearestColour(Colour colour, const PaletteTable& palette, int mode, int count);

// channel + delta limited to 0..255.
constexpr int ClampChannel(int channel, int delta) {
  const int sum = channel + delta;
  return sum < 0 ? 0 : (sum > 255 ? 255 : sum);
}

// A new image of the source's size holding only the mode's slot Colours (or, for the copying
// codes, the source's pixels). On a bad argument the reason is reported and the result is none.
std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette);

}  // namespace zarbex
