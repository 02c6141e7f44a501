// The choice of how far a picture is reduced while it is read.
#include "imaging/source_picture.h"

namespace zarbex {

int ReductionFor(int width, int height, KeepSize keep, ReductionSteps steps) {
  if (keep.width <= 0 || keep.height <= 0) return 1;
  const auto keeps = [&](int factor) {
    return ReducedSize(width, factor) >= keep.width && ReducedSize(height, factor) >= keep.height;
  };
  if (steps == ReductionSteps::kHalvings) {
    for (const int factor : {8, 4, 2}) {
      if (keeps(factor)) return factor;
    }
    return 1;
  }
  for (int factor = kMaxReduction; factor >= 2; --factor) {
    if (keeps(factor)) return factor;
  }
  return 1;
}

}  // namespace zarbex
