// Raster images as Qt images, for showing them in the window.
#pragma once

#include <QImage>

#include "imaging/raster_image.h"

namespace zarbex {

// A copy in Format_RGB32 (0xffRRGGBB; a Colour keeps red in its low byte). A null image when
// the copy cannot be allocated.
QImage ToQImage(const RasterImage& image);

}  // namespace zarbex
