// The registry's decoder for Truevision Targa pictures (types 2 and 10), our own reader.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one Targa decoder entry.
const PictureDecoder& TgaPictureDecoder();

}  // namespace zarbex
