// Pictures for measuring how conversions look: made in code, or read from a folder.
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

// The pictures of a folder that load, in the order of their names, each named by its file's
// name without the extension. The decoders must be registered first.
std::vector<NamedPicture> PicturesIn(const std::string& folder);

}  // namespace zarbex
