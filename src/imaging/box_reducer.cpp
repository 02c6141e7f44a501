// The row-by-row box reduction that keeps a large picture small while it is read.
#include "imaging/box_reducer.h"

#include <algorithm>
#include <bit>

#include "imaging/source_picture.h"

namespace zarbex {
namespace {

// Means of a block's sums, rounded half up, by a multiply and a shift: with the sums below
// 2^20 and the count at most 2^12, the reciprocal to 40 bits leaves an error below 1 / count,
// so the quotient is exact. This is the one step done for every kept pixel's three channels.
struct Divider {
  explicit Divider(std::uint32_t n)
      : count(n), reciprocal(((std::uint64_t{1} << 40) + n - 1) / n) {}
  int RoundedMean(std::uint32_t sum) const {
    return static_cast<int>(((sum + count / 2) * reciprocal) >> 40);
  }
  std::uint32_t count;
  std::uint64_t reciprocal;
};

}  // namespace

BoxReducer::BoxReducer(int width, int height, int factor, SampleLayout layout)
    : width_(width), height_(height), factor_(std::clamp(factor, 1, kMaxReduction)) {
  switch (layout) {
    case SampleLayout::kBgr:
    case SampleLayout::kBgra:
      samples_ = layout == SampleLayout::kBgr ? 3 : 4;
      blue_ = 0, green_ = 1, red_ = 2;
      break;
    case SampleLayout::kRgb:
    case SampleLayout::kRgba:
      samples_ = layout == SampleLayout::kRgb ? 3 : 4;
      red_ = 0, green_ = 1, blue_ = 2;
      break;
    case SampleLayout::kColours:
      samples_ = 4;
      if constexpr (std::endian::native == std::endian::little) {
        red_ = 0, green_ = 1, blue_ = 2;
      } else {
        red_ = 3, green_ = 2, blue_ = 1;
      }
      break;
  }
  kept_ = RasterImage::Create(ReducedSize(width, factor_), ReducedSize(height, factor_));
  if (kept_) sums_.assign(static_cast<std::size_t>(width) * samples_, 0);
}

void BoxReducer::TakeRow(const unsigned char* row) {
  if (!kept_ || rows_taken_ >= height_) return;
  // One widening add a byte: the loop every pixel of the picture passes through.
  std::uint16_t* sums = sums_.data();
  const std::size_t bytes = sums_.size();
  for (std::size_t i = 0; i < bytes; ++i) sums[i] += row[i];
  ++rows_taken_;
  if (rows_taken_ % factor_ == 0 || rows_taken_ == height_) EmitBlockRow();
}

void BoxReducer::EmitBlockRow() {
  const int block_row = (rows_taken_ - 1) / factor_;
  const int first_row = block_row * factor_;
  const int rows = std::min(factor_, height_ - first_row);
  Colour* out = kept_->row(block_row);
  const std::uint16_t* sums = sums_.data();
  const Divider whole(static_cast<std::uint32_t>(factor_ * rows));
  for (int k = 0; k < kept_->width(); ++k) {
    const int first = k * factor_;
    const int columns = std::min(factor_, width_ - first);
    std::uint32_t r = 0, g = 0, b = 0;
    for (int x = first; x < first + columns; ++x) {
      const std::uint16_t* pixel = sums + static_cast<std::size_t>(x) * samples_;
      r += pixel[red_];
      g += pixel[green_];
      b += pixel[blue_];
    }
    const std::uint32_t count = static_cast<std::uint32_t>(columns * rows);
    const Divider& divide = count == whole.count ? whole : Divider(count);
    out[k] = MakeColour(divide.RoundedMean(r), divide.RoundedMean(g), divide.RoundedMean(b));
  }
  std::fill(sums_.begin(), sums_.end(), std::uint16_t{0});
}

std::unique_ptr<RasterImage> BoxReducer::Finish() {
  // A block row cut short by the end of the data still gets its mean, with the rows it lacks
  // as black; the block rows after it stay black.
  if (kept_ && rows_taken_ < height_ && rows_taken_ % factor_ != 0) EmitBlockRow();
  rows_taken_ = height_;
  return std::move(kept_);
}

std::unique_ptr<RasterImage> BoxReduce(const RasterImage& image, int factor) {
  BoxReducer reducer(image.width(), image.height(), factor, SampleLayout::kColours);
  if (!reducer.ready()) return nullptr;
  for (int y = 0; y < image.height(); ++y) {
    reducer.TakeRow(reinterpret_cast<const unsigned char*>(image.row(y)));
  }
  return reducer.Finish();
}

}  // namespace zarbex
