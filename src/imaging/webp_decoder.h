// The registry's decoder for WebP pictures through libwebp: lossy, lossless, with or without
// alpha, and the first frame of an animation.
#pragma once

#include "imaging/picture_decoder.h"

namespace zarbex {

// The one WebP decoder entry.
const PictureDecoder& WebpPictureDecoder();

}  // namespace zarbex
