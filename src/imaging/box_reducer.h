// Reducing a picture by a whole factor as its rows arrive, each kept pixel the mean of its block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/picture_decoder.h"
#include "imaging/raster_image.h"

namespace zarbex {

class BoxReducer final : public RowSink {
 public:
  // For a width x height picture whose rows come in `layout`; the kept picture is each side
  // divided by `factor` (1 to kMaxReduction), rounding up.
  BoxReducer(int width, int height, int factor, SampleLayout layout);

  // False when the kept picture could not be allocated.
  bool ready() const { return kept_ != nullptr; }

  void TakeRow(const unsigned char* row) override;

  // The kept picture, each pixel the mean of its block rounded half up. Rows that never came
  // count as black, as they are in a decode stopped early.
  std::unique_ptr<RasterImage> Finish();

 private:
  void EmitBlockRow();

  int width_;
  int height_;
  int factor_;
  int samples_;  // bytes a pixel
  int red_, green_, blue_;  // which byte of a pixel holds each channel
  std::unique_ptr<RasterImage> kept_;
  std::vector<std::uint16_t> sums_;  // each byte of a row, summed over the block's rows so far
  int rows_taken_ = 0;
};

// The whole image reduced the same way; none when the kept picture cannot be allocated.
std::unique_ptr<RasterImage> BoxReduce(const RasterImage& image, int factor);

}  // namespace zarbex
