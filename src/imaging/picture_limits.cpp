// The picture budget's checks and the caps derived from it.
#include "imaging/picture_limits.h"

#include <algorithm>

#include "imaging/raster_image.h"

namespace zarbex {
namespace {

constexpr std::int64_t kLargestPicture =
    std::int64_t{RasterImage::kMaxDimension} * RasterImage::kMaxDimension;
constexpr std::int64_t kMegabyte = 1'000'000;

// The budget in pixels, never more than an image can hold, so products cannot overflow.
std::int64_t BudgetPixels(const PictureLimits& limits) {
  // A negative budget counts as 0, so every product of it is 0.
  return std::clamp<std::int64_t>(limits.max_pixels, 0, kLargestPicture);
}

std::string BudgetText(const PictureLimits& limits) {
  const std::int64_t pixels = std::max<std::int64_t>(limits.max_pixels, 0);
  // Whole millions read as megapixels: 100'000'000 gives "100 megapixels", 1'500'000 gives
  // "1500000 pixels".
  const std::string amount = pixels % 1'000'000 == 0 && pixels > 0
                                 ? std::to_string(pixels / 1'000'000) + " megapixels"
                                 : std::to_string(pixels) + " pixels";
  return "the budget of " + amount + " (--max-pixels)";
}

}  // namespace

std::string PictureSizeRefusal(std::int64_t width, std::int64_t height,
                               const PictureLimits& limits) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  // Also keeps height at least 1 before it is used as a divisor below.
  if (width < 1 || height < 1) return "damaged data: the header gives a size of " + size;
  // Divided rather than multiplied: a header's two 32-bit sizes may overflow a product.
  if (width > limits.max_pixels / height) {
    return "the picture is " + size + ", more than " + BudgetText(limits);
  }
  // Tested after the budget, so a picture over both gets the budget's reason.
  if (width > RasterImage::kMaxDimension || height > RasterImage::kMaxDimension) {
    return "the picture is " + size + ", wider or taller than " +
           std::to_string(RasterImage::kMaxDimension) + " pixels";
  }
  return {};
}

std::uint64_t MaxFileBytes(const PictureLimits& limits) {
  // The default budget gives 800'000'000 + 64'000'000 = 864'000'000 bytes.
  return static_cast<std::uint64_t>(BudgetPixels(limits)) * 8 + 64 * kMegabyte;
}

std::string FileSizeRefusal(std::uint64_t bytes, const PictureLimits& limits) {
  if (bytes <= MaxFileBytes(limits)) return {};
  return "the file is " + std::to_string(bytes / kMegabyte) +
         " MB, larger than any picture within " + BudgetText(limits) + " needs";
}

std::int64_t LibraryMemoryCap(const PictureLimits& limits) {
  // The default budget gives 816'000'000 bytes.
  return BudgetPixels(limits) * 8 + 16 * kMegabyte;
}

std::int64_t LoadMemoryCap(const PictureLimits& limits) {
  // The default budget gives 1'016'000'000 bytes, the 1016 MB in refusals.
  return BudgetPixels(limits) * 10 + 16 * kMegabyte;
}

std::string LoadMemoryRefusal(std::int64_t bytes, const PictureLimits& limits) {
  // Both megabyte figures are rounded down by integer division.
  return "the picture needs " + std::to_string(bytes / kMegabyte) + " MB to decode, more than the " +
         std::to_string(LoadMemoryCap(limits) / kMegabyte) + " MB a load may take within " +
         BudgetText(limits);
}

}  // namespace zarbex
