// Conversion of raster images to Qt images.
#include "app/qt_image.h"

namespace zarbex {

// Copies row by row, packing each Colour's channels with qRgb into an opaque pixel. An image that
// cannot be allocated is returned null before the loop.
QImage ToQImage(const RasterImage& image) {
  QImage out(image.width(), image.height(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < image.height(); ++y) {
    const Colour* src = image.row(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      dst[x] = qRgb(RedOf(src[x]), GreenOf(src[x]), BlueOf(src[x]));
    }
  }
  return out;
}

}  // namespace zarbex
