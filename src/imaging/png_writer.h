// PNG encoding of a raster image, for previews written by the command line.
#pragma once

#include <optional>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex {

// The image as an 8-bit RGB PNG file, or none when libpng fails.
std::optional<std::vector<unsigned char>> EncodePng(const RasterImage& image);

}  // namespace zarbex
