// The registry's decoder for GIF pictures (87a and 89a) through giflib: the first frame.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one GIF decoder entry.
const PictureDecoder& GifPictureDecoder();

}  // namespace zarbex
