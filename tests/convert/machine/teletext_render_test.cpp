#include "convert/machine/teletext_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/machine/screen_mode.h"
#include "convert/machine/teletext_glyphs.h"

namespace zarbex {
namespace {

constexpr char kColourLetters[] = "krgybmcw";

// Screen memory of spaces with the given bytes at the start of its first rows.
std::vector<std::uint8_t> Screen(const std::vector<std::vector<std::uint8_t>>& rows) {
  std::vector<std::uint8_t> memory(kTeletextBytes, kTeletextSpace);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::copy(rows[r].begin(), rows[r].end(), memory.begin() + r * kTeletextColumns);
  }
  return memory;
}

// The colour of each sixel of the first `cells` cells of a row, band by band, as letters: the
// drawn picture read where every sixel is lit, contiguous or separated (half-dot 3 of each
// three-dot column; lines 2, 9 and 16 of the cell).
std::vector<std::string> Sixels(const RasterImage& drawn, int row, int cells) {
  static constexpr int kLines[] = {2, 9, 16};
  std::vector<std::string> bands;
  for (const int line : kLines) {
    std::string band;
    for (int x = 0; x < 2 * cells; ++x) {
      const Colour c = drawn.row(row * kTeletextCellHeight + line)[x * 6 + 3];
      char letter = '?';
      for (int k = 0; k < 8; ++k) {
        if (FixedColours[k] == c) letter = kColourLetters[k];
      }
      band += letter;
    }
    bands.push_back(band);
  }
  return bands;
}

struct RuleCase {
  const char* name;
  std::vector<std::vector<std::uint8_t>> rows;
  // For each row given: its top, middle and bottom bands of sixels, two letters a cell.
  std::vector<std::vector<std::string>> expected;
  FlashPhase phase = FlashPhase::kOn;
};

// 0x7F: every sixel, or in alphanumerics the block that fills the glyph's 5 x 9 dots; 0x21
// top left; 0x24 middle left; 0x35 the left column; 'A' (blast-through) lights dot 1 of row 4
// and neither sampled dot of rows 1 and 8.
const RuleCase kRuleCases[] = {
    {"RowStartsInWhiteAlphanumerics", {{0x7F}}, {{"ww", "ww", "ww"}}},
    {"GraphicsColourIsSetAfter", {{0x91, 0x7F}}, {{"kkrr", "kkrr", "kkrr"}}},
    {"CodesActWithoutBitSeven", {{0x11, 0x7F, 0x02, 0x7F}},
     {{"kkrrkkgg", "kkrrkkgg", "kkrrkkgg"}}},
    {"AlphanumericColourDrawsText", {{0x92, 0x7F, 0x84, 0x7F}},
     {{"kkggkkbb", "kkggkkbb", "kkggkkbb"}}},
    {"AlphanumericsShowGraphicsCodesAsText", {{0x81, 0x7F}}, {{"kkrr", "kkrr", "kkrr"}}},
    {"NewBackgroundIsSetAtAndTakesTheForeground", {{0x91, 0x9D, 0x94, 0x20, 0x7F}},
     {{"kkrrrrrrbb", "kkrrrrrrbb", "kkrrrrrrbb"}}},
    {"NewBackgroundTakesAColourNotYetShown", {{0x91, 0x94, 0x9D, 0x7F}},
     {{"kkkkbbbb", "kkkkbbbb", "kkkkbbbb"}}},
    {"BlackBackgroundIsSetAt", {{0x91, 0x9D, 0x9C, 0x21}},
     {{"kkrrkkrk", "kkrrkkkk", "kkrrkkkk"}}},
    {"SeparationCodesShowSpaces", {{0x97, 0x9A, 0x7F, 0x99, 0x7F}},
     {{"kkkkwwkkww", "kkkkwwkkww", "kkkkwwkkww"}}},
    {"HoldShowsTheHeldGraphicInTheOldColour", {{0x91, 0x9E, 0x35, 0x92, 0x35}},
     {{"kkkkrkrkgk", "kkkkrkrkgk", "kkkkrkrkgk"}}},
    {"HoldIsSetAt", {{0x91, 0x7F, 0x9E}}, {{"kkrrrr", "kkrrrr", "kkrrrr"}}},
    {"ReleaseIsSetAfter", {{0x91, 0x9E, 0x7F, 0x9F, 0x92, 0x7F}},
     {{"kkkkrrrrkkgg", "kkkkrrrrkkgg", "kkkkrrrrkkgg"}}},
    {"AControlCodeWithoutHoldClearsTheHeldGraphic", {{0x91, 0x7F, 0x92, 0x9E, 0x93}},
     {{"kkrrkkkkkk", "kkrrkkkkkk", "kkrrkkkkkk"}}},
    {"HoldWithAnAlphanumericColourShowsTheGraphicOnce", {{0x91, 0x9E, 0x7F, 0x82, 0x7F}},
     {{"kkkkrrrrgg", "kkkkrrrrgg", "kkkkrrrrgg"}}},
    {"HoldInAlphanumericsShowsSpaces", {{0x9E, 0x91, 0x7F}}, {{"kkkkrr", "kkkkrr", "kkkkrr"}}},
    {"BlastThroughCapitalsDrawTextAndKeepTheHeldGraphic", {{0x91, 0x9E, 0x7F, 0x41, 0x92}},
     {{"kkkkrrkkrr", "kkkkrrrkrr", "kkkkrrkkrr"}}},
    {"ConcealIsSetAtAndAColourRevealsAfterItself", {{0x91, 0x98, 0x7F, 0x92, 0x7F}},
     {{"kkkkkkkkgg", "kkkkkkkkgg", "kkkkkkkkgg"}}},
    {"FlashIsSetAfterAndSteadySetAt", {{0x91, 0x9E, 0x7F, 0x88, 0x7F, 0x89}},
     {{"kkkkrrrrkkrr", "kkkkrrrrkkrr", "kkkkrrrrkkrr"}},
     FlashPhase::kOff},
    {"FlashingCellsShowInTheOnPhase", {{0x91, 0x88, 0x7F}}, {{"kkkkrr", "kkkkrr", "kkkkrr"}}},
    {"AChangeOfHeightUnderHoldShowsASpace", {{0x91, 0x9E, 0x7F, 0x8D}},
     {{"kkkkrrkk", "kkkkrrkk", "kkkkrrkk"}}},
    {"DoubleHeightIsSetAfterAndLowerHalvesFollow",
     {{0x91, 0x8D, 0x21, 0x24, 0x8C, 0x7F}, {0x91, 0x8D, 0x21, 0x24, 0x8C, 0x7F}},
     {{"kkkkrkkkkkrr", "kkkkrkkkkkrr", "kkkkkkrkkkrr"},
      {"kkkkkkrkkkkk", "kkkkkkkkkkkk", "kkkkkkkkkkkk"}}},
    {"TheRowAfterTheLowerHalvesIsATopRowAgain",
     {{0x8D}, {0x8D}, {0x91, 0x7F}},
     {{"kk", "kk", "kk"}, {"kk", "kk", "kk"}, {"kkrr", "kkrr", "kkrr"}}},
    {"EveryRowStartsAfresh", {{0x91, 0x9D, 0x9E, 0x9A, 0x88, 0x98}, {0x7F}},
     {{"kkrrrrrrrrrr", "kkrrrrrrrrrr", "kkrrrrrrrrrr"}, {"ww", "ww", "ww"}}},
};

void PrintTo(const RuleCase& rule, std::ostream* out) { *out << rule.name; }

class TeletextRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(TeletextRuleTest, Sixels) {
  const RuleCase& rule = GetParam();
  const auto drawn = RenderTeletext(Screen(rule.rows), rule.phase);
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(drawn->width(), kTeletextWidth);
  ASSERT_EQ(drawn->height(), kTeletextHeight);
  for (std::size_t r = 0; r < rule.expected.size(); ++r) {
    const int cells = static_cast<int>(rule.expected[r][0].size() / 2);
    EXPECT_EQ(Sixels(*drawn, static_cast<int>(r), cells), rule.expected[r]) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, TeletextRuleTest, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return std::string(info.param.name);
                         });

// Half-dot masks: 0x03F the left three dots, 0xFC0 the right three.
TEST(TeletextGlyphTest, ContiguousSixelsSplitTheCellThreeFourThree) {
  for (int line = 0; line < kTeletextCellHeight; ++line) {
    const bool top = line < 6, middle = line >= 6 && line < 14, bottom = line >= 14;
    EXPECT_EQ(TeletextGlyphLine(0x7F, TeletextSet::kContiguous, line), 0xFFF) << line;
    EXPECT_EQ(TeletextGlyphLine(0x21, TeletextSet::kContiguous, line), top ? 0x03F : 0) << line;
    EXPECT_EQ(TeletextGlyphLine(0x28, TeletextSet::kContiguous, line), middle ? 0xFC0 : 0)
        << line;
    EXPECT_EQ(TeletextGlyphLine(0x30, TeletextSet::kContiguous, line), bottom ? 0x03F : 0)
        << line;
  }
}

TEST(TeletextGlyphTest, SeparatedSixelsLoseTheirLeftDotAndBottomRow) {
  for (int line = 0; line < kTeletextCellHeight; ++line) {
    const int row = line / 2;
    const bool gap = row == 2 || row == 6 || row == 9;
    // Dots 1-2 and 4-5 of the six: half-dots 2-5 and 8-11.
    EXPECT_EQ(TeletextGlyphLine(0x7F, TeletextSet::kSeparated, line), gap ? 0 : 0xF3C) << line;
  }
}

TEST(TeletextGlyphTest, AlphanumericsAreRoundedTowardsTheNeighbouringRow) {
  // '<' steps one dot left a row: dot 4 in row 1, dot 3 in row 2. Each line keeps its own
  // row's dot and gains the half-dot towards its diagonal neighbour, on the neighbour's side.
  ASSERT_EQ(TeletextGlyphDots('<', 1), 1u << 4);
  ASSERT_EQ(TeletextGlyphDots('<', 2), 1u << 3);
  EXPECT_EQ(TeletextGlyphLine('<', TeletextSet::kAlphanumeric, 2), 0x300);
  EXPECT_EQ(TeletextGlyphLine('<', TeletextSet::kAlphanumeric, 3), 0x380);
  EXPECT_EQ(TeletextGlyphLine('<', TeletextSet::kAlphanumeric, 4), 0x1C0);
  EXPECT_EQ(TeletextGlyphLine('<', TeletextSet::kAlphanumeric, 5), 0x0C0 | 0x020);
}

// The rule for every glyph and line: the line is its dot row drawn at half-dots, plus a
// half-dot only where a diagonal neighbour in the adjacent row has nothing orthogonal between.
TEST(TeletextGlyphTest, RoundingAddsHalfDotsOnlyAtDiagonals) {
  const auto half_dots = [](unsigned dots) {
    unsigned half = 0;
    for (int x = 0; x < kTeletextGlyphDots; ++x) {
      if (dots >> x & 1) half |= 3u << (2 * x);
    }
    return half;
  };
  int rounded = 0;
  for (int c = 0x20; c <= 0x7F; ++c) {
    for (int line = 0; line < kTeletextCellHeight; ++line) {
      const int row = line / 2;
      const int other = line % 2 == 0 ? row - 1 : row + 1;
      const unsigned own = TeletextGlyphDots(static_cast<std::uint8_t>(c), row);
      const unsigned next = TeletextGlyphDots(static_cast<std::uint8_t>(c), other);
      const unsigned drawn = TeletextGlyphLine(static_cast<std::uint8_t>(c),
                                               TeletextSet::kAlphanumeric, line);
      ASSERT_EQ(drawn & half_dots(own), half_dots(own)) << c << " line " << line;
      const unsigned added = drawn & ~half_dots(own);
      for (int k = 0; k < kTeletextCellWidth; ++k) {
        if (!(added >> k & 1)) continue;
        ++rounded;
        // Half-dot k is the left half of dot k / 2 (even k) or the right half (odd k): its
        // dot is lit in the other row, and the dot beside it towards the half is lit here.
        const int dot = k / 2;
        const int beside = k % 2 == 0 ? dot - 1 : dot + 1;
        EXPECT_TRUE(next >> dot & 1) << c << " line " << line << " half-dot " << k;
        EXPECT_TRUE(beside >= 0 && (own >> beside & 1)) << c << " line " << line;
        EXPECT_FALSE(own >> dot & 1);
        EXPECT_FALSE(beside >= 0 && (next >> beside & 1)) << c << " line " << line;
      }
    }
  }
  EXPECT_GT(rounded, 0);
}

TEST(TeletextGlyphTest, BlastThroughCapitalsAreRoundedInGraphicsToo) {
  for (int line = 0; line < kTeletextCellHeight; ++line) {
    EXPECT_EQ(TeletextGlyphLine('A', TeletextSet::kContiguous, line),
              TeletextGlyphLine('A', TeletextSet::kAlphanumeric, line));
    EXPECT_EQ(TeletextGlyphLine('A', TeletextSet::kSeparated, line),
              TeletextGlyphLine('A', TeletextSet::kAlphanumeric, line));
  }
}

TEST(TeletextDecodeTest, TheHeldGraphicKeepsTheSetItWasDrawnIn) {
  struct Case {
    std::vector<std::uint8_t> row;
    TeletextSet held_set;
  };
  const Case cases[] = {
      {{0x97, 0x9A, 0x9E, 0x7F, 0x99}, TeletextSet::kSeparated},
      {{0x97, 0x9E, 0x7F, 0x9A}, TeletextSet::kContiguous},
  };
  for (const Case& c : cases) {
    const auto memory = Screen({c.row});
    const TeletextPage page = DecodeTeletext(
        std::span<const std::uint8_t, kTeletextBytes>(memory.data(), kTeletextBytes));
    const TeletextCell& control = page[c.row.size() - 1];
    EXPECT_EQ(control.character, 0x7F);
    EXPECT_EQ(control.set, c.held_set);
    EXPECT_EQ(TeletextCellLine(control, 4), c.held_set == TeletextSet::kSeparated ? 0 : 0xFFF);
  }
}

TEST(TeletextDecodeTest, EveryByteValueGivesACellItCanDraw) {
  // Every byte in every position after every other: no state the walk can reach draws
  // outside the glyphs or the eight colours.
  std::vector<std::uint8_t> memory(kTeletextBytes);
  for (int k = 0; k < kTeletextBytes; ++k) {
    memory[k] = static_cast<std::uint8_t>((k * 97 + k / 40) & 0xFF);
  }
  const TeletextPage page =
      DecodeTeletext(std::span<const std::uint8_t, kTeletextBytes>(memory.data(), kTeletextBytes));
  for (const TeletextCell& cell : page) {
    EXPECT_GE(cell.character, 0x20);
    EXPECT_LE(cell.character, 0x7F);
    EXPECT_LT(cell.foreground, 8);
    EXPECT_LT(cell.background, 8);
  }
  EXPECT_NE(RenderTeletext(memory), nullptr);
}

TEST(TeletextRenderTest, OnlyAThousandBytesAreAScreen) {
  EXPECT_EQ(RenderTeletext(std::vector<std::uint8_t>(999, 0x20)), nullptr);
  EXPECT_EQ(RenderTeletext(std::vector<std::uint8_t>(1024, 0x20)), nullptr);
}

TEST(TeletextRenderTest, TheDisplayHasBlackLinesBelowTheScreen) {
  std::vector<std::uint8_t> memory(kTeletextBytes, kNewBackground);  // white from the first cell
  const auto drawn = RenderTeletext(memory);
  ASSERT_NE(drawn, nullptr);
  const auto display = TeletextOnDisplay(*drawn);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->height(), kDisplayLines);
  for (int y = 0; y < kDisplayLines; ++y) {
    const Colour expected = y < kTeletextHeight ? FixedColours[7] : FixedColours[0];
    EXPECT_EQ(display->row(y)[0], expected) << y;
    EXPECT_EQ(display->row(y)[kTeletextWidth - 1], expected) << y;
  }
}

}  // namespace
}  // namespace zarbex
