// Raster image storage, copying and blank images.
#include "imaging/raster_image.h"

#include <algorithm>
#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif


namespace zarbex {

namespace {
bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= RasterImage::kMaxDimension &&
         height <= RasterImage::kMaxDimension;
}

// A store for width * height pixels; `zeroed` tells whether it is known to be all black.
PixelStore AllocateStore(int width, int height, bool& zeroed) {
  zeroed = false;
  if (!ValidSize(width, height)) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * height;
#ifdef __linux__
  // A photo's store is tens of megabytes, and touching it a 4 KiB page at a time costs more
  // than decoding it on some machines. A mapping of its own, aligned to and advised for huge
  // pages, makes that a few dozen faults, and arrives zeroed.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = count * sizeof(Colour);
  if (bytes >= kHugePage) {
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* mapping = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    // Keep the aligned middle of the mapping and give back the ends.
    auto* base = static_cast<unsigned char*>(mapping);
    const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) %
                             kHugePage;
    if (head != 0) munmap(base, head);
    munmap(base + head + length, kHugePage - head);  // never empty: head < kHugePage
    madvise(base + head, length, MADV_HUGEPAGE);  // only a hint: ignored where unsupported
    zeroed = true;
    return PixelStore(reinterpret_cast<Colour*>(base + head), PixelStoreDeleter{length});
  }
#endif
  return PixelStore(new (std::nothrow) Colour[count]);
}

}  // namespace

PixelStore AllocatePixels(int width, int height) {
  bool zeroed;
  return AllocateStore(width, height, zeroed);
}

void PixelStoreDeleter::operator()(Colour* pixels) const {
#ifdef __linux__
  if (mapped_bytes != 0) {
    munmap(pixels, mapped_bytes);
    return;
  }
#endif
  delete[] pixels;
}

RasterImage::RasterImage(int width, int height, PixelStore pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

RasterImage::~RasterImage() = default;

std::unique_ptr<RasterImage> RasterImage::Create(int width, int height) {
  bool zeroed;
  auto pixels = AllocateStore(width, height, zeroed);
  if (!pixels) return nullptr;
  if (!zeroed) std::fill_n(pixels.get(), static_cast<std::size_t>(width) * height, Colour{0});
  return std::unique_ptr<RasterImage>(new (std::nothrow)
                                          RasterImage(width, height, std::move(pixels)));
}

std::unique_ptr<RasterImage> RasterImage::Adopt(int width, int height, PixelStore pixels) {
  return std::unique_ptr<RasterImage>(new (std::nothrow)
                                          RasterImage(width, height, std::move(pixels)));
}

void RasterImage::ReplaceStore(int width, int height, PixelStore pixels) {
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
}

std::unique_ptr<RasterImage> CloneImage(const RasterImage& image) {
  auto pixels = AllocatePixels(image.width(), image.height());
  if (!pixels) return nullptr;
  std::copy_n(image.pixels(), image.pixel_count(), pixels.get());
  return RasterImage::Adopt(image.width(), image.height(), std::move(pixels));
}

std::unique_ptr<RasterImage> CreateBlankImage(int width, int height) {
  return RasterImage::Create(width, height);
}

std::unique_ptr<RasterImage> CopyArea(const RasterImage& image, const PixelRect& area) {
  auto pixels = AllocatePixels(area.width, area.height);
  if (!pixels) return nullptr;
  for (int y = 0; y < area.height; ++y) {
    std::copy_n(image.row(area.y + y) + area.x, area.width,
                pixels.get() + static_cast<std::size_t>(y) * area.width);
  }
  return RasterImage::Adopt(area.width, area.height, std::move(pixels));
}

void FillOutside(RasterImage& image, const PixelRect& area, Colour colour) {
  for (int y = 0; y < image.height(); ++y) {
    Colour* row = image.row(y);
    if (y < area.y || y >= area.y + area.height) {
      std::fill_n(row, image.width(), colour);
      continue;
    }
    std::fill_n(row, area.x, colour);
    std::fill(row + area.x + area.width, row + image.width(), colour);
  }
}

void PasteImage(RasterImage& image, const RasterImage& part, int x, int y) {
  for (int j = 0; j < part.height(); ++j) {
    std::copy_n(part.row(j), part.width(), image.row(y + j) + x);
  }
}

}  // namespace zarbex
