// Tuning a picture's colours before it meets a mode's few: levels, brightness, contrast,
// saturation and gamma, each neutral at its default.
#pragma once

#include "imaging/image_rect.h"
#include "imaging/raster_image.h"

namespace zarbex {

inline constexpr int kAdjustmentMin = -100;
inline constexpr int kAdjustmentMax = 100;
inline constexpr double kGammaMin = 0.2;
inline constexpr double kGammaMax = 5.0;

struct Adjustments {
  int brightness = 0;  // -100 (black) to 100 (white): a shift of up to 255 levels
  int contrast = 0;    // -100 (flat mid grey) to 100 (every channel to black or white)
  int saturation = 0;  // -100 (the luma, grey) to 100 (twice as far from it)
  double gamma = 1.0;  // 0.2 to 5.0: above 1 lifts the mid tones
  bool normalize = false;  // stretch the levels measured over the picture to black and white

  bool operator==(const Adjustments&) const = default;
  bool neutral() const { return *this == Adjustments{}; }
};

// The luma levels a normalisation takes to black and white: at most 0.5% of the pixels are
// darker than `dark`, and at most 0.5% lighter than `light`.
struct Levels {
  int dark = 0;
  int light = 255;
  bool operator==(const Levels&) const = default;
};

// The integer luma of a colour, 0.299 red + 0.587 green + 0.114 blue, rounded.
int LumaOf(Colour colour);

// The levels of the pixels of `region`, which lies inside the image.
Levels MeasureLevels(const RasterImage& image, const PixelRect& region);

// Applies the adjustments to the pixels of `area` in place, in this order: the levels (when
// normalising), brightness, contrast, saturation, gamma. Neutral adjustments change nothing.
void AdjustImage(RasterImage& image, const PixelRect& area, const Adjustments& adjustments,
                 const Levels& levels = {});

}  // namespace zarbex
