// Smooth (area-averaging) and raw (nearest-neighbour) resampling.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/image_rect.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {
namespace {

// How the old pixels along an axis cover the picture: each stands for `factor` pixels of a
// picture `size` long, the last for what remains. Unreduced images have factor 1 and size equal
// to their own.
struct Coverage {
  int size;
  int factor;
};

// The stretch of the picture along an axis that is resampled, from `begin` to `end` in steps of
// 1 / `step` of a picture pixel. A whole axis is 0 to the picture's size in steps of one.
struct AxisRange {
  std::int64_t begin;
  std::int64_t end;
  std::int64_t step;
  std::int64_t length() const { return end - begin; }
};

// Edges inside pixels are kept to 1/256 of a pixel, or coarser on a picture so long that finer
// steps would overflow the smooth resample's 32-bit lanes (255 times a range's length).
std::int64_t FractionSteps(int size) {
  constexpr std::int64_t kLongestInSteps = std::int64_t{1} << 24;
  std::int64_t step = 256;
  while (step > 1 && size * step > kLongestInSteps) step /= 2;
  return step;
}

AxisRange RangeOf(double start, double length, int size) {
  const bool whole = start == std::floor(start) && length == std::floor(length);
  const std::int64_t step = whole ? 1 : FractionSteps(size);
  const std::int64_t limit = static_cast<std::int64_t>(size) * step;
  const std::int64_t begin = std::clamp<std::int64_t>(std::llround(start * step), 0, limit - 1);
  const std::int64_t end =
      std::clamp<std::int64_t>(std::llround((start + length) * step), begin + 1, limit);
  return {begin, end, step};
}

// One new pixel's share of the old pixels along an axis. Lengths are measured in units of
// 1 / (step * new) of a picture pixel: old pixel i spans [i * factor * step * new,
// (i + 1) * factor * step * new) and new pixel j spans [begin * new + j * length,
// begin * new + (j + 1) * length), so every overlap is a whole number and a new pixel's weights
// add up to exactly the range's length. The range ends inside the picture, so the last old
// pixel is weighed only by the part of the picture it stands for.
struct Span {
  int first;           // first old pixel covered
  int count;           // old pixels covered
  std::size_t weight;  // index of the first weight in AxisWeights::weights
};

struct AxisWeights {
  std::vector<Span> spans;
  std::vector<std::uint32_t> weights;
};

AxisWeights MakeAxisWeights(Coverage old, const AxisRange& range, int new_size) {
  AxisWeights axis;
  axis.spans.reserve(new_size);
  const std::int64_t old_pixel = old.factor * range.step * new_size;
  axis.weights.reserve(static_cast<std::size_t>(range.length() / (range.step * old.factor)) +
                       2 * static_cast<std::size_t>(new_size));
  for (int j = 0; j < new_size; ++j) {
    const std::int64_t begin = range.begin * new_size + j * range.length();
    const std::int64_t end = begin + range.length();
    const int first = static_cast<int>(begin / old_pixel);
    const int last = static_cast<int>((end - 1) / old_pixel);
    axis.spans.push_back({first, last - first + 1, axis.weights.size()});
    for (int i = first; i <= last; ++i) {
      const std::int64_t lo = std::max<std::int64_t>(begin, i * old_pixel);
      const std::int64_t hi = std::min<std::int64_t>(end, (i + 1) * old_pixel);
      axis.weights.push_back(static_cast<std::uint32_t>(hi - lo));
    }
  }
  return axis;
}

// Where each channel of a Colour lies among its four bytes in memory.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr int kRedLane = kLittleEndian ? 0 : 3;
constexpr int kGreenLane = kLittleEndian ? 1 : 2;
constexpr int kBlueLane = kLittleEndian ? 2 : 1;

// floor((sum + total / 2) / total), for every sum a smooth resample makes, without a 64-bit
// division a channel where that can be done exactly. Up to kExactTotal the sums are whole
// numbers exact in a double and the quotient is at most 256, so the product with the
// reciprocal is within 2^-43 of the true quotient; a quotient that is not whole lies at least
// 1 / total (at least 2^-35) below the next whole number. Adding 2^-36 therefore lifts every
// quotient just above its true value and never past the next whole number: the truncation is
// exact. Larger totals, from fractional edges on the longest pictures, are divided.
class RoundedMean {
 public:
  explicit RoundedMean(std::uint64_t total)
      : total_(total),
        half_(static_cast<std::int64_t>(total / 2)),
        inverse_(1.0 / static_cast<double>(total)),
        exact_(total <= kExactTotal) {}

  int operator()(std::uint64_t sum) const {
    if (!exact_) return static_cast<int>((sum + total_ / 2) / total_);
    // Through signed integers, which convert to and from double in one instruction.
    const double x = static_cast<double>(static_cast<std::int64_t>(sum) + half_);
    return static_cast<int>(x * inverse_ + kLift);
  }

 private:
  static constexpr std::uint64_t kExactTotal = std::uint64_t{1} << 35;
  static constexpr double kLift = 1.0 / (std::uint64_t{1} << 36);
  std::uint64_t total_;
  std::int64_t half_;
  double inverse_;
  bool exact_;
};

// One image being made by a smooth resample: its store, its width and how its columns cover the
// old ones.
struct SmoothTarget {
  Colour* pixels;
  int width;
  AxisWeights across;
};

// Resamples onto every target at once: they share a height, so the column sums of the old rows
// behind each new row, which cost a pass over the old image, are made once for all of them.
void SmoothResample(const RasterImage& source, const AxisRange& across, Coverage down_old,
                    const AxisRange& down_range, std::vector<SmoothTarget>& targets, int height) {
  const int old_width = source.width();
  const AxisWeights down = MakeAxisWeights(down_old, down_range, height);
  const RoundedMean mean(static_cast<std::uint64_t>(across.length()) *
                         static_cast<std::uint64_t>(down_range.length()));

  // Column sums of the rows one new row covers, one lane for each byte of a pixel. A lane holds
  // at most 255 times the range's length, inside 32 bits for every range RangeOf makes.
  std::vector<std::uint32_t> column(static_cast<std::size_t>(old_width) * 4);
  // Rows wholly inside a new row all have the same weight, a whole old pixel, so they are first
  // added up unweighted in 16-bit lanes and multiplied once; 257 rows of 255 still fit.
  std::vector<std::uint16_t> whole(column.size());
  constexpr int kWholeRowsPerFlush = 257;
  const std::size_t bytes = column.size();
  const std::uint32_t full = static_cast<std::uint32_t>(down_old.factor * down_range.step * height);
  const auto flush_whole = [&] {
    for (std::size_t i = 0; i < bytes; ++i) column[i] += whole[i] * full;
    std::fill(whole.begin(), whole.end(), std::uint16_t{0});
  };
  for (int j = 0; j < height; ++j) {
    std::fill(column.begin(), column.end(), 0u);
    const Span& rows = down.spans[j];
    int whole_rows = 0;
    for (int k = 0; k < rows.count; ++k) {
      const std::uint32_t w = down.weights[rows.weight + k];
      // Byte by byte over the row: each channel byte lands in its own lane, which makes this,
      // the loop over every pixel of the picture, a plain widening add or multiply-add.
      const auto* in = reinterpret_cast<const unsigned char*>(source.row(rows.first + k));
      if (w == full) {
        for (std::size_t i = 0; i < bytes; ++i) whole[i] += in[i];
        if (++whole_rows == kWholeRowsPerFlush) {
          flush_whole();
          whole_rows = 0;
        }
      } else {
        for (std::size_t i = 0; i < bytes; ++i) column[i] += in[i] * w;
      }
    }
    if (whole_rows != 0) flush_whole();
    for (SmoothTarget& target : targets) {
      Colour* out = target.pixels + static_cast<std::size_t>(j) * target.width;
      for (int x = 0; x < target.width; ++x) {
        const Span& cols = target.across.spans[x];
        std::uint64_t r = 0, g = 0, b = 0;
        for (int k = 0; k < cols.count; ++k) {
          const std::uint64_t w = target.across.weights[cols.weight + k];
          const std::uint32_t* sum = &column[4 * static_cast<std::size_t>(cols.first + k)];
          r += sum[kRedLane] * w;
          g += sum[kGreenLane] * w;
          b += sum[kBlueLane] * w;
        }
        // Round half up: the means are exact rationals, so the result does not depend on order.
        out[x] = MakeColour(mean(r), mean(g), mean(b));
      }
    }
  }
}

// Samples the picture pixel under each new pixel's centre, so whole-multiple enlargements repeat
// every old pixel exactly that many times, and reads the old pixel that stands for it.
std::vector<int> NearestIndices(Coverage old, const AxisRange& range, int old_pixels,
                                int new_size) {
  std::vector<int> index(new_size);
  const std::int64_t n = new_size;
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int64_t at = (2 * range.begin * n + (2 * j + 1) * range.length()) /
                            (2 * n * range.step);
    index[j] = static_cast<int>(std::min<std::int64_t>(at / old.factor, old_pixels - 1));
  }
  return index;
}

void RawResample(const RasterImage& source, Coverage across_old, const AxisRange& across,
                 Coverage down_old, const AxisRange& down, Colour* target, int width,
                 int height) {
  const std::vector<int> xs = NearestIndices(across_old, across, source.width(), width);
  const std::vector<int> ys = NearestIndices(down_old, down, source.height(), height);
  for (int j = 0; j < height; ++j) {
    const Colour* in = source.row(ys[j]);
    Colour* out = target + static_cast<std::size_t>(j) * width;
    for (int x = 0; x < width; ++x) out[x] = in[xs[x]];
  }
}

// New stores of each width by height, resampled from the region (in picture pixels) of the
// picture the source covers; none where one cannot be made (then all are none).
std::vector<PixelStore> Resample(const RasterImage& source, Coverage across_old,
                                 Coverage down_old, const PictureRegion& region,
                                 std::span<const int> widths, int height, int scale_mode) {
  const AxisRange across = RangeOf(region.x, region.width, across_old.size);
  const AxisRange down = RangeOf(region.y, region.height, down_old.size);
  std::vector<PixelStore> stores;
  for (const int width : widths) {
    stores.push_back(AllocatePixels(width, height));
    if (!stores.back()) return std::vector<PixelStore>(widths.size());
  }
  if (scale_mode == Smooth) {
    std::vector<SmoothTarget> targets;
    for (std::size_t k = 0; k < widths.size(); ++k) {
      targets.push_back(
          {stores[k].get(), widths[k], MakeAxisWeights(across_old, across, widths[k])});
    }
    SmoothResample(source, across, down_old, down, targets, height);
  } else {
    for (std::size_t k = 0; k < widths.size(); ++k) {
      RawResample(source, across_old, across, down_old, down, stores[k].get(), widths[k],
                  height);
    }
  }
  return stores;
}

PictureRegion WholeOf(int width, int height) {
  return {0, 0, static_cast<double>(width), static_cast<double>(height)};
}

std::vector<std::unique_ptr<RasterImage>> Adopted(std::vector<PixelStore> stores,
                                                  std::span<const int> widths, int height) {
  std::vector<std::unique_ptr<RasterImage>> copies(widths.size());
  for (std::size_t k = 0; k < widths.size(); ++k) {
    if (stores[k]) copies[k] = RasterImage::Adopt(widths[k], height, std::move(stores[k]));
  }
  return copies;
}

}  // namespace

bool ScaleImage(RasterImage& image, int width, int height, int scale_mode) {
  if (width == image.width() && height == image.height()) return true;
  auto stores = Resample(image, {image.width(), 1}, {image.height(), 1},
                         WholeOf(image.width(), image.height()), std::span(&width, 1), height,
                         scale_mode);
  if (!stores[0]) return false;
  image.ReplaceStore(width, height, std::move(stores[0]));
  return true;
}

std::vector<std::unique_ptr<RasterImage>> ScaledCopies(const RasterImage& image,
                                                       std::span<const int> widths, int height,
                                                       int scale_mode) {
  return ScaledRegionCopies(image, WholeOf(image.width(), image.height()), widths, height,
                            scale_mode);
}

std::vector<std::unique_ptr<RasterImage>> ScaledRegionCopies(const RasterImage& image,
                                                             const PictureRegion& region,
                                                             std::span<const int> widths,
                                                             int height, int scale_mode) {
  // At the image's own size both resamplings give back every pixel unchanged, so no width
  // needs a case of its own.
  return Adopted(Resample(image, {image.width(), 1}, {image.height(), 1}, region, widths, height,
                          scale_mode),
                 widths, height);
}

std::vector<std::unique_ptr<RasterImage>> ScaledCopies(const SourcePicture& picture,
                                                       std::span<const int> widths, int height,
                                                       int scale_mode) {
  return ScaledRegionCopies(picture, WholeOf(picture.width, picture.height), widths, height,
                            scale_mode);
}

std::vector<std::unique_ptr<RasterImage>> ScaledRegionCopies(const SourcePicture& picture,
                                                             const PictureRegion& region,
                                                             std::span<const int> widths,
                                                             int height, int scale_mode) {
  const int factor = picture.reduction;
  // Kept pixels that do not tile the picture exactly would be read out of place.
  if (!picture.image || factor < 1 || factor > kMaxReduction ||
      ReducedSize(picture.width, factor) != picture.image->width() ||
      ReducedSize(picture.height, factor) != picture.image->height()) {
    return std::vector<std::unique_ptr<RasterImage>>(widths.size());
  }
  return Adopted(Resample(*picture.image, {picture.width, factor}, {picture.height, factor},
                          region, widths, height, scale_mode),
                 widths, height);
}

std::unique_ptr<RasterImage> ScaledCopy(const RasterImage& image, int width, int height,
                                        int scale_mode) {
  return std::move(ScaledCopies(image, std::span(&width, 1), height, scale_mode)[0]);
}

}  // namespace zarbex
