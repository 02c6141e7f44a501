// Inside RemapImage: the general loop that runs any method of the table, and the fast path for
// the original kernels. Both work in place on an image that is already a copy. Tests use this
// header to pin the two together.
#pragma once

#include <span>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Any method of the table, any scan order, classic or perceptual matching. The slots are the
// mode's first n palette Colours (n is 2, 4 or 8).
void RemapGeneral(RasterImage& image, std::span<const Colour> slots,
                  const DitherMethodEntry& method, int strength, const RemapOptions& options);

// The same result for the cases it serves, faster: the original three kernels and None, left to
// right, classic matching. False (nothing done) for anything else.
bool RemapFast(RasterImage& image, std::span<const Colour> slots, const DitherMethodEntry& method,
               int strength, const RemapOptions& options);

// Any row of the table but the optimising one (false for it), in place, with no checks: the
// slots are the mode's first n palette Colours and the image any size, the options' area inside
// it. Touches nothing but the image, so remaps of different
// images may run at once. False when there was no room to work: the image is then unfinished.
bool RemapWithSlots(RasterImage& image, int mode, std::span<const Colour> slots,
                    const DitherMethodEntry& method, int strength, const RemapOptions& options);

// The error term of a channel difference d at a strength: d times the single-precision factor
// strength / 100, exact in double precision, rounded to nearest with ties to even.
int ErrorTerm(int d, float factor);

// The first N slots of a palette row, unpacked once per remap. Squared distances are compared as
// |q|^2 - 2 c.q, which differs from |c - q|^2 only by |c|^2, the same for every slot: the order,
// ties included, is unchanged, and the slot's part is a dot product with no squaring.
template <int N>
struct SlotSet {
  explicit SlotSet(const Colour* slots) {
    for (int s = 0; s < N; ++s) {
      colour[s] = slots[s];
      channel[0][s] = RedOf(slots[s]);
      channel[1][s] = GreenOf(slots[s]);
      channel[2][s] = BlueOf(slots[s]);
      base[s] = 0;
      for (int k = 0; k < 3; ++k) {
        weight[k][s] = -2 * channel[k][s];
        base[s] += channel[k][s] * channel[k][s];
        key_weight[k][s] = 8 * weight[k][s];
      }
      key_base[s] = 8 * base[s] + s;
    }
  }
  int Distance(int s, int r, int g, int b) const {
    return base[s] + r * weight[0][s] + g * weight[1][s] + b * weight[2][s];
  }
  // Eight times the distance, plus the slot number: the smallest key is the nearest slot, the
  // lowest slot winning ties, and the slot is key & 7. Keys lie within +-2^21.
  static_assert(N <= 8, "the slot is kept in three bits of a key");
  int Key(int s, int r, int g, int b) const {
    return key_base[s] + r * key_weight[0][s] + g * key_weight[1][s] + b * key_weight[2][s];
  }
  Colour colour[N];
  int channel[3][N];
  int weight[3][N];
  int base[N];
  int key_weight[3][N];
  int key_base[N];
};

// The key of the nearest slot to (r, g, b) among kCount slots from kFirst on. A pairwise
// reduction gives the same slot as a scan in slot order with a shorter dependency chain.
template <int kFirst, int kCount, int N>
int NearestKey(const SlotSet<N>& slots, int r, int g, int b) {
  if constexpr (kCount == 1) {
    return slots.Key(kFirst, r, g, b);
  } else {
    return std::min(NearestKey<kFirst, kCount / 2>(slots, r, g, b),
                    NearestKey<kFirst + kCount / 2, kCount / 2>(slots, r, g, b));
  }
}

}  // namespace zarbex
