// Reading a picture file of any supported format into a RasterImage, recognised by content.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "imaging/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {

// The picture in the file at its own size, or none. A file that a decoder claims alone (a
// Windows Bitmap starts "BM") goes to that decoder only; any other file is offered to the
// registered decoders in order and the first that accepts decodes it. When no decoder has been
// registered yet the built-in ones are registered first, so callers that skip start-up still
// load pictures. The file's size is checked against the limits before it is read.
//
// `why`, when given, receives a short reason in words for the user when the result is none
// ("no such file or folder", "not a picture in a known format", "the picture is 40000 x 30000
// pixels, more than the budget of 100 megapixels (--max-pixels)", "damaged data: ...") or when
// the picture was damaged part of the way (then the result is the partial picture, black below
// the damage); it is empty otherwise.
std::unique_ptr<RasterImage> LoadPicture(const std::string& path, const PictureLimits& limits = {},
                                         std::string* why = nullptr);

// The same for a whole file already in memory.
std::unique_ptr<RasterImage> LoadPictureFromMemory(std::span<const unsigned char> file,
                                                   const PictureLimits& limits = {},
                                                   std::string* why = nullptr);

// The picture in the file, the same way, reduced while it is read when it is far larger than
// `keep`: by the largest factor that still keeps `keep` in each direction (ReductionFor), for
// JPEG one of the 1/2, 1/4 and 1/8 that libjpeg decodes to itself, for the other formats any
// whole factor, each kept pixel the mean of its block. A picture that cannot be reduced that
// far, or a zero `keep`, loads at its own size with exactly the pixels LoadPicture gives, unless
// the decoding library needs so much memory that the picture must be reduced anyway
// (SourcePicture::least_reduction). The budget applies to the picture's own size. The image is
// none when the load fails; a picture that came only in part carries a warning.
SourcePicture LoadSourcePicture(const PictureFile& file, const PictureLimits& limits = {},
                                KeepSize keep = {}, std::string* why = nullptr);

// The same, with what to keep chosen once the picture's own size is known.
using KeepForSize = std::function<KeepSize(int width, int height)>;
SourcePicture LoadSourcePictureKeeping(const PictureFile& file, const PictureLimits& limits,
                                       const KeepForSize& keep, std::string* why = nullptr);

}  // namespace zarbex
