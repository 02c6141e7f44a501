// The registry's decoder for JPEG pictures through libjpeg.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one Jpeg decoder entry.
const PictureDecoder& JpegPictureDecoder();

}  // namespace zarbex
