// A picture as loaded for conversion: its pixels, reduced while read when the picture is far
// larger than any screen needs, together with its true size.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex {

// The factors a load can reduce by: libjpeg's own 1/2, 1/4 and 1/8, or any whole number.
enum class ReductionSteps { kHalvings, kWhole };

struct SourcePicture {
  std::unique_ptr<RasterImage> image;  // none when nothing was loaded
  int width = 0;                       // the picture's own size, as the caption gives it
  int height = 0;
  // Each kept pixel stands for a block of reduction x reduction pixels of the picture, or for
  // what the right and bottom edges leave of one.
  int reduction = 1;
  // The factors its format can be reduced by, so that a caller can tell whether another load
  // would keep the same size without loading it.
  ReductionSteps steps = ReductionSteps::kWhole;
  // The least reduction any load of the file keeps: more than 1 when the picture at its own
  // size would not fit beside what the decoding library needs (LoadMemoryCap).
  int least_reduction = 1;
  // Set when the picture came only in part, or with parts the decoder had to fill in: what was
  // wrong, in words for the user, e.g. "damaged data after row 120 of 480: the rest is black".
  std::string warning = {};
};

// The least a reduced load keeps in each direction; zero keeps the picture at its own size.
struct KeepSize {
  int width = 0;
  int height = 0;
};

// Beyond this a block's sums would no longer fit the reducer's 16-bit lanes; no picture within
// the largest image is that many times larger than a screen needs.
inline constexpr int kMaxReduction = 64;

// A side of `size` pixels reduced by `factor`, a partial block at the end counting as one.
constexpr int ReducedSize(int size, int factor) { return (size + factor - 1) / factor; }

// The largest factor of the steps by which a width x height picture can be reduced and still
// keep `keep` in each direction; 1 when none can.
int ReductionFor(int width, int height, KeepSize keep, ReductionSteps steps);

// ScaledCopies of the whole picture: each kept pixel covers the block of the picture it stands
// for, so the copies are the picture's own area averages (or nearest pixels) as far as the kept
// pixels tell them. At reduction 1 this is ScaledCopies of the image itself.
std::vector<std::unique_ptr<RasterImage>> ScaledCopies(const SourcePicture& picture,
                                                       std::span<const int> widths, int height,
                                                       int scale_mode);

// ScaledCopies of a region of the picture, given in the picture's own pixels whatever the
// reduction, as ScaledRegionCopies of an image spreads it. All are none when the kept pixels do
// not tile the picture.
std::vector<std::unique_ptr<RasterImage>> ScaledRegionCopies(const SourcePicture& picture,
                                                             const PictureRegion& region,
                                                             std::span<const int> widths,
                                                             int height, int scale_mode);

}  // namespace zarbex
