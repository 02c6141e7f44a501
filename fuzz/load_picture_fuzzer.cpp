// Feeds arbitrary bytes to the picture loader under the program's own limits: it must neither
// crash nor misbehave, and any picture it returns must hold proper Colours.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/load_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = zarbex::LoadPictureFromMemory(std::span(data, size));
  if (image) {
    for (std::size_t i = 0; i < image->pixel_count(); ++i) {
      if ((image->pixels()[i] >> 24) != 0) __builtin_trap();
    }
  }
  return 0;
}
