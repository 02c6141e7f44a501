// Raster image storage, copying and blank images.
#include "imaging/raster_image.h"

#include <algorithm>
#include <new>

#include "imaging/drawing.h"

namespace zarbex {

namespace {
bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= RasterImage::kMaxDimension &&
         height <= RasterImage::kMaxDimension;
}
}  // namespace

std::unique_ptr<Colour[]> AllocatePixels(int width, int height) {
  if (!ValidSize(width, height)) return nullptr;
  return std::unique_ptr<Colour[]>(
      new (std::nothrow) Colour[static_cast<std::size_t>(width) * height]);
}

RasterImage::RasterImage(int width, int height, std::unique_ptr<Colour[]> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

RasterImage::~RasterImage() { drawing_internal::ForgetImage(this); }

std::unique_ptr<RasterImage> RasterImage::Create(int width, int height) {
  auto pixels = AllocatePixels(width, height);
  if (!pixels) return nullptr;
  std::fill_n(pixels.get(), static_cast<std::size_t>(width) * height, Colour{0});
  return std::unique_ptr<RasterImage>(new (std::nothrow)
                                          RasterImage(width, height, std::move(pixels)));
}

void RasterImage::ReplaceStore(int width, int height, std::unique_ptr<Colour[]> pixels) {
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
