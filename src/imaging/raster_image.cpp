// Raster image storage, copying and blank images.
#include "imaging/raster_image.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "imaging/drawing.h"

namespace zarbex {

namespace {
bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= RasterImage::kMaxDimension &&
         height <= RasterImage::kMaxDimension;
}
}  // namespace

PixelStore AllocatePixels(int width, int height) {
  if (!ValidSize(width, height)) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * height;
#ifdef __linux__
  // A photo's store is tens of megabytes, and touching it a 4 KiB page at a time costs more
  // than decoding it on some machines. Asking for huge pages makes that a few dozen faults.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = count * sizeof(Colour);
  if (bytes >= kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr) return nullptr;
    madvise(memory, rounded, MADV_HUGEPAGE);  // only a hint: ignored where unsupported
    return PixelStore(static_cast<Colour*>(memory), PixelStoreDeleter{true});
  }
#endif
  return PixelStore(new (std::nothrow) Colour[count]);
}

void PixelStoreDeleter::operator()(Colour* pixels) const {
  if (page_aligned) {
    std::free(pixels);
  } else {
    delete[] pixels;
  }
}

RasterImage::RasterImage(int width, int height, PixelStore pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

RasterImage::~RasterImage() { drawing_internal::ForgetImage(this); }

std::unique_ptr<RasterImage> RasterImage::Create(int width, int height) {
  auto pixels = AllocatePixels(width, height);
  if (!pixels) return nullptr;
  std::fill_n(pixels.get(), static_cast<std::size_t>(width) * height, Colour{0});
  return std::unique_ptr<RasterImage>(new (std::nothrow)
                                          RasterImage(width, height, std::move(pixels)));
}

void RasterImage::ReplaceStore(int width, int height, PixelStore pixels) {
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
}

std::unique_ptr<RasterImage> CloneImage(const RasterImage& image) {
  auto copy = RasterImage::Create(image.width(), image.height());
  if (copy) std::copy_n(image.pixels(), image.pixel_count(), copy->pixels());
  return copy;
}

std::unique_ptr<RasterImage> CreateBlankImage(int width, int height) {
  return RasterImage::Create(width, height);
}

}  // namespace zarbex
