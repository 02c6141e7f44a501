// The registry's decoder for HEIF pictures (HEIC, as phones save them) through libheif: the
// primary picture of the file.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one HEIF decoder entry.
const PictureDecoder& HeifPictureDecoder();

}  // namespace zarbex
