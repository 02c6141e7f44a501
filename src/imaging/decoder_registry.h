// The ordered list of picture decoders that the loader offers a file to.
#pragma once

#include <vector>

#include "imaging/picture_decoder.h"

namespace zarbex {

class DecoderRegistry {
 public:
  // Appends the decoder; a decoder already in the list is not added again.
  void Register(const PictureDecoder& decoder);

  const std::vector<const PictureDecoder*>& decoders() const { return decoders_; }

 private:
  std::vector<const PictureDecoder*> decoders_;
};

// The program's one registry.
DecoderRegistry& PictureDecoderRegistry();

// Registers the Windows Bitmap, JPEG, PNG, Targa, TIFF, WebP and GIF decoders, in that order.
// The bitmap decoder comes first because the files it claims go to it alone. Called once at
// start-up; calling it again changes nothing.
void RegisterPictureDecoders();

}  // namespace zarbex
