// Our own Windows Bitmap reader.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "imaging/picture_decoder.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Decodes a whole Windows Bitmap file held in memory (it starts "BM"). None when the file is
// not one we read or its picture is beyond the limits (refused before anything is allocated for
// it); `why`, when given, then receives a short reason.
std::unique_ptr<RasterImage> ReadWindowsBitmap(std::span<const unsigned char> file,
                                               std::string* why = nullptr,
                                               const PictureLimits& limits = {});

}  // namespace zarbex
