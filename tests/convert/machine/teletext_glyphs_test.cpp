/*
 * Checks the teletext character shapes that TeletextGlyphDots returns one dot row at a time, each
 * row as a bit mask. Helpers gather a character's rows into a Glyph, find its lowest lit row and
 * mirror a row. The tests use them to check that printable shapes are distinct, stay inside the
 * cell, sit on a shared baseline and are symmetric where the letter is.
 */
#include "convert/machine/teletext_glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace zarbex {
namespace {

using Glyph = std::array<unsigned, kTeletextGlyphRows>;

Glyph GlyphOf(int character) {
  Glyph glyph{};
  for (int row = 0; row < kTeletextGlyphRows; ++row) {
    glyph[row] = TeletextGlyphDots(static_cast<std::uint8_t>(character), row);
  }
  return glyph;
}

// Gives -1 for an empty glyph, otherwise the last row that has any dot.
int LowestRow(const Glyph& glyph) {
  int lowest = -1;
  for (int row = 0; row < kTeletextGlyphRows; ++row) {
    if (glyph[row] != 0) lowest = row;
  }
  return lowest;
}

unsigned Mirrored(unsigned dots) {
  // Dots 1-5 reflected about dot 3.
  unsigned mirrored = 0;
  for (int x = 1; x <= 5; ++x) {
    // Dot x maps to dot 6 − x, so 1↔5 and 2↔4; dot 0 and dots above 5 are dropped, so any shape
    // that uses them fails the symmetry check.
    if (dots >> x & 1) mirrored |= 1u << (6 - x);
  }
  return mirrored;
}

TEST(TeletextGlyphsTest, EveryPrintableCharacterHasItsOwnShapeInsideTheCell) {
  EXPECT_EQ(GlyphOf(' '), Glyph{});
  std::set<Glyph> shapes;
  for (int c = 0x21; c <= 0x7F; ++c) {
    const Glyph glyph = GlyphOf(c);
    EXPECT_NE(glyph, Glyph{}) << c;
    EXPECT_TRUE(shapes.insert(glyph).second) << "two characters look alike: " << c;
    // Row 0 and dot 0 are the gaps between rows and characters.
    EXPECT_EQ(glyph[0], 0u) << c;
    // 0x3E is dots 1 to 5, the only dots a shape may use.
    for (const unsigned dots : glyph) EXPECT_EQ(dots & ~0x3Eu, 0u) << c;
  }
  // Control codes and bytes with bit 7 set draw nothing, and neither do rows outside the glyph.
  for (const int outside : {0x00, 0x1F, 0x80, 0xFF}) EXPECT_EQ(GlyphOf(outside), Glyph{});
  for (const int row : {-1, kTeletextGlyphRows}) EXPECT_EQ(TeletextGlyphDots('A', row), 0u);
}

TEST(TeletextGlyphsTest, CapitalsStandOnTheLineAndDescendersGoBelowIt) {
  for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789acehmnorsuvwxz")) {
    // Row 7 is the baseline: capitals, digits and short lower-case letters end exactly there.
    EXPECT_EQ(LowestRow(GlyphOf(c)), 7) << c;
  }
  for (const char c : std::string("gjpqy")) EXPECT_GE(LowestRow(GlyphOf(c)), 8) << c;
  // Lower case is shorter than capitals: 'a' starts lower than 'A'.
  EXPECT_EQ(GlyphOf('a')[1], 0u);
  EXPECT_NE(GlyphOf('A')[1], 0u);
}

TEST(TeletextGlyphsTest, SymmetricLettersAndSignsAreDrawnSymmetric) {
  for (const char c : std::string("AHIMOTUVWXY8=+*^\x7F\x7C\x7E")) {
    const Glyph glyph = GlyphOf(static_cast<unsigned char>(c));
    for (int row = 0; row < kTeletextGlyphRows; ++row) {
      EXPECT_EQ(Mirrored(glyph[row]), glyph[row]) << c << " row " << row;
    }
  }
  // The left and right arrows are each other's mirror images; the block fills every dot.
  for (int row = 0; row < kTeletextGlyphRows; ++row) {
    EXPECT_EQ(Mirrored(TeletextGlyphDots(0x5B, row)), TeletextGlyphDots(0x5D, row)) << row;
    EXPECT_EQ(TeletextGlyphDots(0x7F, row), row == 0 ? 0u : 0x3Eu) << row;
  }
}

}  // namespace
}  // namespace zarbex
