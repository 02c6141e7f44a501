// Where a pixel's logical colour lies within a byte of BBC screen memory.
#pragma once

#include <array>

namespace zarbex {

// bits[i][s]: the bits that pixel i of a byte (0 is the leftmost) sets for logical colour s.
// In the eight-colour layout the machine's fourth (flashing) bit is left clear, so bits 7 and 6
// are 0 and colours 8..15 have no entry.
using PixelBitTable = std::array<std::array<unsigned char, 8>, 8>;

// For 8, 4 or 2 pixels a byte (two, four or eight colours).
PixelBitTable PixelBitsFor(int pixels_per_byte);

}  // namespace zarbex
