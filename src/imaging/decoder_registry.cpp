// The decoder registry and the registration of the built-in decoders.
#include "imaging/decoder_registry.h"

#include <algorithm>

#include "imaging/bmp_reader.h"
#include "imaging/gif_decoder.h"
#include "imaging/heif_decoder.h"
#include "imaging/jpeg_decoder.h"
#include "imaging/png_decoder.h"
#include "imaging/tga_decoder.h"
#include "imaging/tiff_decoder.h"
#include "imaging/webp_decoder.h"

namespace zarbex {

// Duplicates are judged by address, so registering the same decoder object twice keeps one entry,
// in its first place.
void DecoderRegistry::Register(const PictureDecoder& decoder) {
  if (std::find(decoders_.begin(), decoders_.end(), &decoder) != decoders_.end()) return;
  decoders_.push_back(&decoder);
}

DecoderRegistry& PictureDecoderRegistry() {
  // A function-local static is built on its first call, so the registry exists before any
  // registration, whatever the order of static initialisation.
  static DecoderRegistry registry;
  return registry;
}

void RegisterPictureDecoders() {
  DecoderRegistry& registry = PictureDecoderRegistry();
  // The bitmap decoder goes first because a lookup walking the list stops at the first decoder
  // that claims a file alone.
  registry.Register(BmpPictureDecoder());
  registry.Register(JpegPictureDecoder());
  registry.Register(PngPictureDecoder());
  registry.Register(TgaPictureDecoder());
  registry.Register(TiffPictureDecoder());
  registry.Register(WebpPictureDecoder());
  registry.Register(GifPictureDecoder());
  registry.Register(HeifPictureDecoder());
}

}  // namespace zarbex
