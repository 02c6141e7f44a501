// Feeds arbitrary bytes to the picture loader under the program's own limits: it must neither
// crash nor misbehave, and any picture it returns must hold proper Colours. Each input is also
// loaded reduced while read, as far as a tiny keep allows, so the reducing paths of every
// decoder see the same hostile files.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/load_picture.h"

namespace {

void CheckColours(const zarbex::RasterImage* image) {
  if (image == nullptr) return;
  for (std::size_t i = 0; i < image->pixel_count(); ++i) {
    if ((image->pixels()[i] >> 24) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::span(data, size);
  CheckColours(zarbex::LoadPictureFromMemory(bytes).get());
  const zarbex::SourcePicture reduced =
      zarbex::LoadSourcePicture(zarbex::PictureFile(bytes), {}, zarbex::KeepSize{2, 2});
  if (reduced.image &&
      (reduced.image->width() != zarbex::ReducedSize(reduced.width, reduced.reduction) ||
       reduced.image->height() != zarbex::ReducedSize(reduced.height, reduced.reduction))) {
    __builtin_trap();
  }
  CheckColours(reduced.image.get());
  return 0;
}
