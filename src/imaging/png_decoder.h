// The registry's decoder for PNG pictures through libpng.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one Png decoder entry.
const PictureDecoder& PngPictureDecoder();

}  // namespace zarbex
