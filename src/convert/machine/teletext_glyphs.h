// The alphanumeric glyphs of mode 7's character set, 0x20..0x7F, as dot matrices.
#pragma once

#include <cstdint>

namespace zarbex {

// A character cell's dots: six across and ten rows down. A glyph's own dots are dots 1-5 of
// rows 1-9; dot 0 and row 0 are the space between characters and between rows. Capitals and
// figures stand in rows 1-7; descenders reach rows 8 and 9.
inline constexpr int kTeletextGlyphRows = 10;
inline constexpr int kTeletextGlyphDots = 6;

// Dot row `row` of the glyph for `character` (0x20..0x7F, its own set: 0x23 is the pound sign,
// 0x5B-0x5E the arrows and a half, 0x5F the hash, 0x60 a long dash, 0x7B-0x7E a quarter, the
// double bar, three quarters and division, 0x7F a block): bit x lit for dot x from the left.
// Any other character or row has no dots.
unsigned TeletextGlyphDots(std::uint8_t character, int row);

}  // namespace zarbex
