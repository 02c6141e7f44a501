// AutoPalette: a tally of nearest fixed colours, ranked by a quicksort whose order for equal
// counts is part of the result.
#include "convert/dither/auto_palette.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_engine.h"
#include "convert/dither/remap_image.h"
#include "convert/machine/report_error.h"

namespace zarbex {
namespace {

struct TallyRecord {
  std::int16_t colour_index;
  std::int32_t count;
};

using Tally = std::array<TallyRecord, 8>;

constexpr int kSecondMethodMode = 2;
constexpr int kFullStrength = 100;

// Hoare partition with the pivot chosen from the counts at lo, hi and the middle. Ties are
// decided by where this leaves equal records, so the choice and the scans stay exactly so.
int Partition(Tally& tally, int lo, int hi) {
  const int mid = (lo + hi) / 2;
  const std::int32_t a = tally[lo].count, b = tally[hi].count, m = tally[mid].count;
  int pivot = mid;
  if (a >= b && m >= a) {
    pivot = lo;
  } else if (a >= b && m <= b) {
    pivot = hi;
  }
  std::swap(tally[lo], tally[pivot]);
  const std::int32_t f = tally[lo].count;
  int i = lo - 1, j = hi + 1;
  for (;;) {
    do --j; while (tally[j].count < f);
    do ++i; while (tally[i].count > f);
    if (i >= j) return j;
    std::swap(tally[i], tally[j]);
  }
}

// Largest count first; not stable.
void SortTally(Tally& tally, int lo, int hi) {
  if (hi - lo <= 0) return;
  const int q = Partition(tally, lo, hi);
  SortTally(tally, lo, q);
  SortTally(tally, q + 1, hi);
}

}  // namespace

void AutoPalette(const RasterImage& image, int mode, int method, PaletteTable& palette,
                 const ColourDistance& distance) {
  // Mode 7's colours come from its control codes: it has no palette to choose.
  const ScreenMode* screen = FindScreenMode(mode);
  if (screen != nullptr && screen->kind != ScreenKind::kBitmap) return;
  Tally tally;
  for (int k = 0; k < 8; ++k) tally[k] = {static_cast<std::int16_t>(k), 0};

  std::unique_ptr<RasterImage> reduced;
  if (method != 0) {
    reduced = CloneImage(image);
    const std::span<const Colour> slots(palette.RowOf(kSecondMethodMode).data(),
                                        static_cast<std::size_t>(FindScreenMode(kSecondMethodMode)->colours));
    if (reduced && !RemapWithSlots(*reduced, kSecondMethodMode, slots,
                                   *FindDitherMethod(kDitherSimple), kFullStrength,
                                   {ScanOrder::kLeftToRight, distance})) {
      reduced.reset();
    }
    if (!reduced) ReportError("Unable to perform image operations in RemapImage().");
    // Counting nothing would rank the colours by the tie order alone, a palette that has
    // nothing to do with the picture; keeping the user's palette is the honest outcome.
    if (!reduced) return;
  }
  const RasterImage& counted = reduced ? *reduced : image;

  // Before the sort record k holds colour index k.
  for (int y = 0; y < counted.height(); ++y) {
    const Colour* row = counted.row(y);
    for (int x = 0; x < counted.width(); ++x) ++tally[NearestFixedColour(row[x], distance)].count;
  }
  SortTally(tally, 0, 7);

  const int n = screen == nullptr ? 0 : screen->colours;
  for (int slot = 0; slot < n; ++slot) {
    palette.Set(mode, slot, FixedColours[tally[slot].colour_index]);
  }
}

}  // namespace zarbex
