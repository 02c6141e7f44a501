// Rectangles of an image: of whole pixels, and of a picture with edges inside pixels.
#pragma once

namespace zarbex {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// What a fill cuts from a picture, or a crop seen on a reduced decoding of it, is seldom a whole
// number of pixels.
struct PictureRegion {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PictureRegion&) const = default;
};

}  // namespace zarbex
