// Reading a picture file of any supported format into a RasterImage, recognised by content.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "imaging/picture_decoder.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The picture in the file at its own size, or none. A file starting "BM" goes to the Windows
// Bitmap reader only; any other file is offered to the registered decoders in order and the
// first that accepts decodes it. When no decoder has been registered yet the built-in ones are
// registered first, so callers that skip start-up still load pictures.
std::unique_ptr<RasterImage> LoadPicture(const std::string& path);

// The same for a whole file already in memory. `why`, when given, receives a short reason when
// the result is none or when the picture was damaged part of the way (then the result is the
// partial picture); it stays empty otherwise.
std::unique_ptr<RasterImage> LoadPictureFromMemory(std::span<const unsigned char> file,
                                                   const PictureLimits& limits = {},
                                                   std::string* why = nullptr);

}  // namespace zarbex
