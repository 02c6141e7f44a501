// What mode 7's row search may use: which control codes, and a caption over the picture.
#pragma once

#include <string>

#include "convert/machine/teletext_render.h"

namespace zarbex {

// The longest caption: a row less the two codes before it.
inline constexpr int kMaxCaption = kTeletextColumns - 2;

struct TeletextOptions {
  bool hold = true;        // hold and release graphics
  bool separated = true;   // separated and contiguous graphics
  bool background = true;  // new background and black background
  // Text over the picture, in white alphanumerics on black, centred in the bottom row (the top
  // one when caption_top): a black background code and a white text code before it, both
  // counted in the row's search like any other cell. UTF-8, shown as TeletextText writes it,
  // up to kMaxCaption characters. Empty for none.
  std::string caption;
  bool caption_top = false;

  bool operator==(const TeletextOptions&) const = default;
};

}  // namespace zarbex
