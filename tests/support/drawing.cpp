// The drawing state of the per-pixel references in the tests; the engine reaches pixels directly.
#include "support/drawing.h"

#include <algorithm>

#include "imaging/raster_image.h"

namespace zarbex {
namespace {

RasterImage* open_image = nullptr;

bool Inside(const RasterImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

}  // namespace

bool BeginDrawing(RasterImage* image) {
  open_image = nullptr;
  if (image == nullptr || image->pixels() == nullptr) return false;
  open_image = image;
  return true;
}

void EndDrawing() { open_image = nullptr; }

Colour ReadPixel(int x, int y) {
  if (open_image == nullptr || !Inside(*open_image, x, y)) return InvalidColour;
  return open_image->row(y)[x];
}

void WritePixel(int x, int y, Colour colour) {
  if (open_image == nullptr || !Inside(*open_image, x, y)) return;
  open_image->row(y)[x] = colour;
}

void FillBox(int x, int y, int w, int h, Colour colour) {
  if (open_image == nullptr || w <= 0 || h <= 0) return;
  // Clip in 64 bits so boxes near the int limits cannot overflow.
  const long long x0 = std::max<long long>(x, 0);
  const long long y0 = std::max<long long>(y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + w, open_image->width());
  const long long y1 = std::min<long long>(static_cast<long long>(y) + h, open_image->height());
  for (long long j = y0; j < y1; ++j) {
    Colour* row = open_image->row(static_cast<int>(j));
    std::fill(row + x0, row + std::max(x0, x1), colour);
  }
}

}  // namespace zarbex
