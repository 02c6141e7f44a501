// Windows Bitmap reader.
#include "imaging/bmp_reader.h"

namespace zarbex {

std::unique_ptr<RasterImage> ReadWindowsBitmap(std::span<const unsigned char>, std::string* why) {
  if (why != nullptr) *why = "not implemented";
  return nullptr;
}

}  // namespace zarbex
