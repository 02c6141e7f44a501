// The registry's decoder for TIFF pictures through libtiff.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one Tiff decoder entry.
const PictureDecoder& TiffPictureDecoder();

}  // namespace zarbex
