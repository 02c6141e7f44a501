// The registry's decoder for Windows Bitmap pictures, our own reader.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one Windows Bitmap decoder entry. It claims every file that starts "BM": such a file is
// read by it alone.
const PictureDecoder& BmpPictureDecoder();

}  // namespace zarbex
