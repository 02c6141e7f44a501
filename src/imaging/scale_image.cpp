// Smooth (area-averaging) and raw (nearest-neighbour) resampling.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/image_rect.h"
#include "imaging/raster_image.h"

namespace zarbex {
namespace {

// The stretch of an old axis that is resampled, from `begin` to `end` in steps of 1 / `step` of
// an old pixel. A whole axis is 0 to old size in steps of one.
struct AxisRange {
  std::int64_t begin;
  std::int64_t end;
  std::int64_t step;
  std::int64_t length() const { return end - begin; }
};

// Edges inside pixels are kept to 1/256 of a pixel, which keeps every sum of the smooth
// resample inside its lanes for the largest images.
constexpr std::int64_t kFractionSteps = 256;

AxisRange RangeOf(double start, double length, int old_size) {
  const bool whole = start == std::floor(start) && length == std::floor(length);
  const std::int64_t step = whole ? 1 : kFractionSteps;
  const std::int64_t limit = static_cast<std::int64_t>(old_size) * step;
  const std::int64_t begin = std::clamp<std::int64_t>(std::llround(start * step), 0, limit - 1);
  const std::int64_t end =
      std::clamp<std::int64_t>(std::llround((start + length) * step), begin + 1, limit);
  return {begin, end, step};
}

// One new pixel's share of the old pixels along an axis. Lengths are measured in units of
// 1 / (step * new) of an old pixel: old pixel i spans [i * step * new, (i + 1) * step * new)
// and new pixel j spans [begin * new + j * length, begin * new + (j + 1) * length), so every
// overlap is a whole number and a new pixel's weights add up to exactly the range's length.
struct Span {
  int first;           // first old pixel covered
  int count;           // old pixels covered
  std::size_t weight;  // index of the first weight in AxisWeights::weights
};

struct AxisWeights {
  std::vector<Span> spans;
  std::vector<std::uint32_t> weights;
};

AxisWeights MakeAxisWeights(const AxisRange& range, int new_size) {
  AxisWeights axis;
  axis.spans.reserve(new_size);
  const std::int64_t old_pixel = range.step * new_size;
  axis.weights.reserve(static_cast<std::size_t>(range.length() / range.step) + 2 * new_size);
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

// One image being made by a smooth resample: its store, its width and how its columns cover the
// old ones.
struct SmoothTarget {
  Colour* pixels;
  int width;
  AxisWeights across;
};

// Resamples onto every target at once: they share a height, so the column sums of the old rows
// behind each new row, which cost a pass over the old image, are made once for all of them.
void SmoothResample(const RasterImage& source, const AxisRange& across, const AxisRange& down_range,
                    std::vector<SmoothTarget>& targets, int height) {
  const int old_width = source.width();
  const AxisWeights down = MakeAxisWeights(down_range, height);
  const std::uint64_t total =
      static_cast<std::uint64_t>(across.length()) * static_cast<std::uint64_t>(down_range.length());

  // Column sums of the rows one new row covers, one lane for each byte of a pixel. A lane holds
  // at most 255 times the range's length, inside 32 bits for every range RangeOf makes.
  std::vector<std::uint32_t> column(static_cast<std::size_t>(old_width) * 4);
  // Rows wholly inside a new row all have the same weight, a whole old pixel, so they are first
  // added up unweighted in 16-bit lanes and multiplied once; 257 rows of 255 still fit.
  std::vector<std::uint16_t> whole(column.size());
  constexpr int kWholeRowsPerFlush = 257;
  const std::size_t bytes = column.size();
  const std::uint32_t full = static_cast<std::uint32_t>(down_range.step * height);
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
        out[x] = MakeColour(static_cast<int>((r + total / 2) / total),
                            static_cast<int>((g + total / 2) / total),
                            static_cast<int>((b + total / 2) / total));
      }
    }
  }
}

// Samples the old pixel under each new pixel's centre, so whole-multiple enlargements repeat
// every old pixel exactly that many times.
std::vector<int> NearestIndices(const AxisRange& range, int old_size, int new_size) {
  std::vector<int> index(new_size);
  const std::int64_t n = new_size;
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int64_t at = (2 * range.begin * n + (2 * j + 1) * range.length()) /
                            (2 * n * range.step);
    index[j] = static_cast<int>(std::min<std::int64_t>(at, old_size - 1));
  }
  return index;
}

void RawResample(const RasterImage& source, const AxisRange& across, const AxisRange& down,
                 Colour* target, int width, int height) {
  const std::vector<int> xs = NearestIndices(across, source.width(), width);
  const std::vector<int> ys = NearestIndices(down, source.height(), height);
  for (int j = 0; j < height; ++j) {
    const Colour* in = source.row(ys[j]);
    Colour* out = target + static_cast<std::size_t>(j) * width;
    for (int x = 0; x < width; ++x) out[x] = in[xs[x]];
  }
}

// New stores of each width by height, resampled from the source; none where one cannot be
// made (then all are none).
std::vector<PixelStore> Resample(const RasterImage& source, const PictureRegion& region,
                                 std::span<const int> widths, int height, int scale_mode) {
  const AxisRange across = RangeOf(region.x, region.width, source.width());
  const AxisRange down = RangeOf(region.y, region.height, source.height());
  std::vector<PixelStore> stores;
  for (const int width : widths) {
    stores.push_back(AllocatePixels(width, height));
    if (!stores.back()) return std::vector<PixelStore>(widths.size());
  }
  if (scale_mode == Smooth) {
    std::vector<SmoothTarget> targets;
    for (std::size_t k = 0; k < widths.size(); ++k) {
      targets.push_back({stores[k].get(), widths[k], MakeAxisWeights(across, widths[k])});
    }
    SmoothResample(source, across, down, targets, height);
  } else {
    for (std::size_t k = 0; k < widths.size(); ++k) {
      RawResample(source, across, down, stores[k].get(), widths[k], height);
    }
  }
  return stores;
}

PictureRegion WholeOf(const RasterImage& image) {
  return {0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())};
}

}  // namespace

bool ScaleImage(RasterImage& image, int width, int height, int scale_mode) {
  if (width == image.width() && height == image.height()) return true;
  auto stores = Resample(image, WholeOf(image), std::span(&width, 1), height, scale_mode);
  if (!stores[0]) return false;
  image.ReplaceStore(width, height, std::move(stores[0]));
  return true;
}

std::vector<std::unique_ptr<RasterImage>> ScaledCopies(const RasterImage& image,
                                                       std::span<const int> widths, int height,
                                                       int scale_mode) {
  return ScaledRegionCopies(image, WholeOf(image), widths, height, scale_mode);
}

std::vector<std::unique_ptr<RasterImage>> ScaledRegionCopies(const RasterImage& image,
                                                             const PictureRegion& region,
                                                             std::span<const int> widths,
                                                             int height, int scale_mode) {
  // At the image's own size both resamplings give back every pixel unchanged, so no width
  // needs a case of its own.
  std::vector<std::unique_ptr<RasterImage>> copies(widths.size());
  auto stores = Resample(image, region, widths, height, scale_mode);
  for (std::size_t k = 0; k < widths.size(); ++k) {
    if (stores[k]) copies[k] = RasterImage::Adopt(widths[k], height, std::move(stores[k]));
  }
  return copies;
}

std::unique_ptr<RasterImage> ScaledCopy(const RasterImage& image, int width, int height,
                                        int scale_mode) {
  return std::move(ScaledCopies(image, std::span(&width, 1), height, scale_mode)[0]);
}

}  // namespace zarbex
