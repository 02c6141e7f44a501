// Reduction of an image to a mode's palette, by any method of the method table.
#pragma once

#include <memory>

#include "convert/colour_distance.h"
#include "convert/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

enum class ScanOrder {
  kLeftToRight,  // every row from the left
  kSerpentine,   // even rows from the left, odd rows from the right (error diffusion only)
};

// How a remap chooses and passes on, beyond the method and its strength.
struct RemapOptions {
  ScanOrder scan = ScanOrder::kLeftToRight;
  // Classic compares and spreads the error in 8-bit sRGB; perceptual chooses by OKLab distance
  // and spreads the error in linear light.
  ColourDistance distance;
};

// The Colour of the nearest of slots 0..count-1 of the mode's row; the lowest slot wins ties,
// and count 0 gives black.
Colour FindNearestColour(Colour colour, const PaletteTable& palette, int mode, int count,
                         const ColourDistance& distance = {});

// channel + delta limited to 0..255.
constexpr int ClampChannel(int channel, int delta) {
  const int sum = channel + delta;
  return sum < 0 ? 0 : (sum > 255 ? 255 : sum);
}

// A new image of the source's size holding only the mode's slot Colours (or, for the copying
// codes, the source's pixels). On a bad argument the reason is reported and the result is none.
std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette,
                                        const RemapOptions& options = {});

}  // namespace zarbex
