// The registry's decoder for TIFF pictures through libtiff.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one Tiff decoder entry.
PictureDecoder& TiffPictureDecoder();

}  // namespace zarbex
