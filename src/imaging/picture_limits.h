// The picture budget: how large a picture, and a file, one load may take on.
#pragma once

#include <cstdint>
#include <string>

namespace zarbex {

// 100 megapixels: a 400 MB picture at four bytes a pixel, beyond any photograph worth turning
// into a 20 KB screen, yet a tenth of the largest picture an image could otherwise hold.
inline constexpr std::int64_t kDefaultMaxPixels = 100'000'000;

// Bounds one load may not exceed. Decoders check them against the header, before they
// allocate anything for the picture's pixels.
struct PictureLimits {
  std::int64_t max_pixels = kDefaultMaxPixels;
};

// Empty when a picture of this size may be loaded, otherwise why not, e.g. "the picture is
// 40000 x 30000 pixels, more than the budget of 100 megapixels (--max-pixels)".
std::string PictureSizeRefusal(std::int64_t width, std::int64_t height,
                               const PictureLimits& limits);

// The largest file any picture within the budget could need. The widest layout a decoder turns
// into a picture is four 16-bit samples (PNG and TIFF), 8 bytes a pixel stored uncompressed;
// 64 MB more leaves room for headers and metadata (colour profiles, thumbnails, text).
std::uint64_t MaxFileBytes(const PictureLimits& limits);

// Empty when a file of this size may be read, otherwise why not.
std::string FileSizeRefusal(std::uint64_t bytes, const PictureLimits& limits);

// The memory a decoding library may take for one picture: what a picture at the budget
// needs in the library's widest form (four 16-bit samples, or libjpeg's coefficients for four
// components), plus 16 MB for its own tables and buffers.
std::int64_t LibraryMemoryCap(const PictureLimits& limits);

// The memory one load may take for the decoding library and the kept picture together: a
// picture at the budget (4 bytes a pixel) beside 6 bytes a pixel of the library's, what libjpeg
// holds for a full-colour file of several scans, plus 16 MB; about 1 GB for the default budget.
// A picture whose library needs more (four components take 8 bytes a pixel) is kept reduced
// until both fit.
std::int64_t LoadMemoryCap(const PictureLimits& limits);

// Why a load that would need `bytes` (more than LoadMemoryCap) is refused, e.g. "the picture needs
// 1208 MB to decode, more than the 1016 MB a load may take within the budget of 100 megapixels
// (--max-pixels)".
std::string LoadMemoryRefusal(std::int64_t bytes, const PictureLimits& limits);

}  // namespace zarbex
