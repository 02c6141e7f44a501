// The pixel bit layouts of the three colour depths.
#include "convert/machine/pixel_bits.h"

namespace zarbex {
namespace {

// Where the bits of a logical colour go in a byte, most significant colour bit first, for the
// leftmost pixel; pixel i of the byte uses the same positions moved i bits down.
struct BitPlan {
  int colour_bits;
  std::array<int, 3> positions;
};

constexpr BitPlan PlanFor(int pixels_per_byte) {
  switch (pixels_per_byte) {
    case 8: return {1, {7, 0, 0}};
    case 4: return {2, {7, 3, 0}};
    default: return {3, {5, 3, 1}};
  }
}

}  // namespace

PixelBitTable PixelBitsFor(int pixels_per_byte) {
  const BitPlan plan = PlanFor(pixels_per_byte);
  PixelBitTable table{};
  for (int i = 0; i < pixels_per_byte; ++i) {
    for (int s = 0; s < 8; ++s) {
      unsigned bits = 0;
      for (int b = 0; b < plan.colour_bits; ++b) {
        const int colour_bit = plan.colour_bits - 1 - b;
        if ((s >> colour_bit) & 1) bits |= 1u << (plan.positions[b] - i);
      }
      table[i][s] = static_cast<unsigned char>(bits);
    }
  }
  return table;
}

}  // namespace zarbex
