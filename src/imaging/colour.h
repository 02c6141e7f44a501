// Packed 24-bit colours: red in the low byte, then green, then blue; the top byte is zero.
#pragma once

#include <cstdint>

namespace zarbex {

using Colour = std::uint32_t;

// Not a colour: what a pixel read returns where there is no pixel.
inline constexpr Colour InvalidColour = 0xFFFFFFFFu;

// The channels are not masked: callers pass 0..255.
constexpr Colour MakeColour(int r, int g, int b) {
  return static_cast<Colour>(r) + 256u * static_cast<Colour>(g) + 65536u * static_cast<Colour>(b);
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFFu); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFFu); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFFu); }

}  // namespace zarbex
