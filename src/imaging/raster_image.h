// Owned grids of Colour pixels, and the whole-image operations: copy, scale, blank.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "imaging/colour.h"
#include "imaging/image_rect.h"

namespace zarbex {

// Releases a pixel store the way AllocatePixels made it.
struct PixelStoreDeleter {
  std::size_t mapped_bytes = 0;  // non-zero for a memory mapping of its own, else new[]
  void operator()(Colour* pixels) const;
};
using PixelStore = std::unique_ptr<Colour[], PixelStoreDeleter>;

class RasterImage {
 public:
  static constexpr int kMaxDimension = 32767;

  // A black image, or none when a dimension is outside 1..kMaxDimension or the store cannot be
  // allocated.
  static std::unique_ptr<RasterImage> Create(int width, int height);

  // An image around a store of exactly width * height pixels from AllocatePixels; none when
  // the image itself cannot be made.
  static std::unique_ptr<RasterImage> Adopt(int width, int height, PixelStore pixels);

  ~RasterImage();
  RasterImage(const RasterImage&) = delete;
  RasterImage& operator=(const RasterImage&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t pixel_count() const { return static_cast<std::size_t>(width_) * height_; }

  // Direct access to the store for hot loops: rows are contiguous, top row first.
  Colour* pixels() { return pixels_.get(); }
  const Colour* pixels() const { return pixels_.get(); }
  Colour* row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
  const Colour* row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * width_; }

  // Takes over a store of exactly width * height pixels, releasing the old one.
  void ReplaceStore(int width, int height, PixelStore pixels);

 private:
  RasterImage(int width, int height, PixelStore pixels);

  int width_;
  int height_;
  PixelStore pixels_;
};

// The resampling of ScaleImage: Smooth (0) is area averaging; every other value is Raw,
// nearest neighbour.
enum ScaleMode : int { Smooth = 0, Raw = 1 };

// A store of width * height pixels left uninitialised, or none when it cannot be had.
PixelStore AllocatePixels(int width, int height);

std::unique_ptr<RasterImage> CloneImage(const RasterImage& image);
std::unique_ptr<RasterImage> CreateBlankImage(int width, int height);

// Resizes the image in place. At the same size nothing is touched; when the new store cannot be
// made the image is left as it was and the result is false.
bool ScaleImage(RasterImage& image, int width, int height, int scale_mode);

// CloneImage followed by ScaleImage in one pass, without the full-size intermediate copy.
std::unique_ptr<RasterImage> ScaledCopy(const RasterImage& image, int width, int height,
                                        int scale_mode);

// ScaledCopy to several widths of one height, reading the image once for all of them. Each
// copy is none when it cannot be made.
std::vector<std::unique_ptr<RasterImage>> ScaledCopies(const RasterImage& image,
                                                       std::span<const int> widths, int height,
                                                       int scale_mode);

// ScaledCopies of a region of the image instead of the whole: the region, clamped to the image,
// is spread over the whole of each copy. Its edges may fall inside pixels, which the smooth
// resampling weighs by the part inside and the raw one samples as the centres fall.
std::vector<std::unique_ptr<RasterImage>> ScaledRegionCopies(const RasterImage& image,
                                                             const PictureRegion& region,
                                                             std::span<const int> widths,
                                                             int height, int scale_mode);

// A copy of the pixels of `area`, which lies inside the image; none when it cannot be made.
std::unique_ptr<RasterImage> CopyArea(const RasterImage& image, const PixelRect& area);

// Sets every pixel outside `area` to `colour`.
void FillOutside(RasterImage& image, const PixelRect& area, Colour colour);

// Whether the area is the whole image: nothing of it is border.
inline bool CoversImage(const RasterImage& image, const PixelRect& area) {
  return area == PixelRect{0, 0, image.width(), image.height()};
}

// Copies `part` into the image with its top left corner at (x, y); it must fit inside.
void PasteImage(RasterImage& image, const RasterImage& part, int x, int y);

}  // namespace zarbex
