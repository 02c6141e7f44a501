// Size rule shared by the picture decoders.
#include "imaging/picture_decoder.h"

namespace zarbex {

bool PictureSizeAllowed(std::int64_t width, std::int64_t height, const PictureLimits& limits) {
  return width >= 1 && height >= 1 && width <= RasterImage::kMaxDimension &&
         height <= RasterImage::kMaxDimension && width * height <= limits.max_pixels;
}

}  // namespace zarbex
