// Pictures made in code for measuring how conversions look.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex {

struct NamedPicture {
  std::string name;
  std::unique_ptr<RasterImage> picture;
};

// A landscape photo, a face, a colour gradient, a logo and a low-contrast scene, 480 x 384.
std::vector<NamedPicture> MakePictureSet();

}  // namespace zarbex
