/*
 * Tests AutoPalette, which writes into one row of a PaletteTable, and reads that row back as
 * indices into FixedColours. Helper images are built from runs, one solid fill or eight equal
 * bars. Each palette starts from Marked, so any slot AutoPalette writes shows up. The tests check
 * the ranking by pixel count with its tie order, that only the requested mode's first slots
 * change, examples for several modes, and that method 1 counts the picture after mode 2's current
 * row has reduced it. They also check that the source image is never modified.
 */
#include "convert/dither/auto_palette.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "convert/machine/report_error.h"
#include "support/reported_errors.h"

namespace zarbex {
namespace {

// Indices into FixedColours. The expected orders below are written with these names or with the
// bare numbers.
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5,
              kCyan = 6, kWhite = 7;

// Pixels of the given colours, count times each, in one row.
std::unique_ptr<RasterImage> Counted(const std::vector<std::pair<Colour, int>>& runs) {
  // The width is the sum of the run counts, so {{black, 3}, {white, 1}} gives a 4 x 1 image.
  int width = 0;
  for (const auto& run : runs) width += run.second;
  auto image = CreateBlankImage(width, 1);
  // The pointer walks the single row and lays the runs down in the order given, so the "as much
  // black" case puts white first.
  Colour* pixel = image->row(0);
  for (const auto& [colour, count] : runs) {
    for (int i = 0; i < count; ++i) *pixel++ = colour;
  }
  return image;
}

// Every one of the 320 x 256 = 81,920 pixels is the one fixed colour, and all other counts are
// zero.
std::unique_ptr<RasterImage> Filled(int index) {
  auto image = CreateBlankImage(320, 256);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) image->pixels()[i] = FixedColours[index];
  return image;
}

// Eight vertical bars 40 pixels wide in the fixed colours: every count is 10,240.
std::unique_ptr<RasterImage> Bars() {
  auto image = CreateBlankImage(320, 256);
  for (int y = 0; y < 256; ++y) {
    // x / 40 runs from 0 to 7 across the 320 columns, one bar for each fixed colour.
    for (int x = 0; x < 320; ++x) image->row(y)[x] = FixedColours[x / 40];
  }
  return image;
}

// A palette whose every slot holds a colour of its own, so any write shows.
PaletteTable Marked() {
  PaletteTable palette;
  for (int mode = 0; mode < PaletteTable::kRows; ++mode) {
    for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
      // Mode and slot go into separate channels, so every (mode, slot) pair gets a colour of its
      // own.
      palette.Set(mode, slot, MakeColour(mode, slot, 77));
    }
  }
  return palette;
}

std::vector<int> IndicesOf(const PaletteTable& palette, int mode, int n) {
  std::vector<int> indices;
  for (int slot = 0; slot < n; ++slot) {
    // Stays -1 when the slot holds no fixed colour, as with a Marked slot that was left alone. The
    // loop keeps the last matching k.
    int index = -1;
    for (int k = 0; k < 8; ++k) {
      if (FixedColours[k] == palette.Get(mode, slot)) index = k;
    }
    indices.push_back(index);
  }
  return indices;
}

// One named image factory with the expected leading part of the ranking.
struct OrderCase {
  const char* name;
  std::function<std::unique_ptr<RasterImage>()> image;
  std::vector<int> order;  // the ranking's first entries (all eight where they are known)
};

// The ranking is read from mode 2, whose eight slots take all of it.
TEST(AutoPaletteTest, RanksFixedColoursByCountWithTheSortsTieOrder) {
  const Colour black = FixedColours[kBlack], white = FixedColours[kWhite];
  const OrderCase cases[] = {
      {"bars", Bars, {5, 4, 7, 6, 1, 0, 3, 2}},
      {"all black", [] { return Filled(kBlack); }, {0, 5, 4, 6, 1, 7, 3, 2}},
      {"all white", [] { return Filled(kWhite); }, {7, 5, 4, 6, 1, 3, 0, 2}},
      {"all blue", [] { return Filled(kBlue); }, {4, 5, 6, 7, 1, 0, 3, 2}},
      {"more black", [&] { return Counted({{black, 3}, {white, 1}}); }, {0, 7, 5, 1, 6, 2, 4, 3}},
      {"as much black", [&] { return Counted({{white, 2}, {black, 2}}); },
       {0, 7, 5, 1, 6, 2, 4, 3}},
      {"more white", [&] { return Counted({{black, 1}, {white, 3}}); }, {7, 0, 5, 4, 6, 1, 3, 2}},
      {"counts 8 to 1",
       [] {
         std::vector<std::pair<Colour, int>> runs;
         for (int k = 7; k >= 0; --k) runs.push_back({FixedColours[k], 8 - k});
         return Counted(runs);
       },
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"counts 1 to 8",
       [] {
         std::vector<std::pair<Colour, int>> runs;
         for (int k = 0; k < 8; ++k) runs.push_back({FixedColours[k], k + 1});
         return Counted(runs);
       },
       {7, 6, 5, 4, 3, 2, 1, 0}},
      {"grey 128 is white", [] { return Counted({{MakeColour(128, 128, 128), 1}}); },
       {7, 5, 4, 6, 1, 3, 0, 2}},
      {"grey 127 is black", [] { return Counted({{MakeColour(127, 127, 127), 1}}); },
       {0, 5, 4, 6, 1, 7, 3, 2}},
      {"128, 0, 0 is red",
       [&] { return Counted({{MakeColour(128, 0, 0), 3}, {white, 2}, {black, 1}}); },
       {kRed, kWhite, kBlack}},
      {"thresholds per channel",
       [] {
         return Counted({{MakeColour(127, 128, 255), 4},    // cyan
                         {MakeColour(200, 90, 140), 3},     // magenta
                         {MakeColour(128, 255, 127), 2}});  // yellow
       },
       {kCyan, kMagenta, kYellow}},
  };
  // Each case starts from a fresh Marked palette. The resize cuts the actual ranking to the
  // expected length, so short cases compare only their first entries.
  for (const OrderCase& c : cases) {
    PaletteTable palette = Marked();
    AutoPalette(*c.image(), 2, 0, palette);
    std::vector<int> order = IndicesOf(palette, 2, 8);
    order.resize(c.order.size());
    EXPECT_EQ(order, c.order) << c.name;
  }
}

// Exactly slots 0..n-1 of the mode's own row change; a number without colours, and mode 7,
// whose colours come from its codes, change nothing.
TEST(AutoPaletteTest, WritesOnlyTheModesSlots) {
  // The same ranking the "bars" case expects for mode 2.
  const std::vector<int> bars_order = {5, 4, 7, 6, 1, 0, 3, 2};
  const auto image = Bars();
  // The list mixes bitmap modes, other screen kinds and numbers with no mode at all. Any mode that
  // is not found or is not kBitmap gets n = 0, so its expected palette is Marked untouched.
  for (int mode : {0, 1, 2, 4, 5, 8, 3, 6, 7, -1, 9, 1000}) {
    const ScreenMode* screen = FindScreenMode(mode);
    const int n = screen == nullptr || screen->kind != ScreenKind::kBitmap ? 0 : screen->colours;
    PaletteTable palette = Marked();
    AutoPalette(*image, mode, 0, palette);
    PaletteTable expected = Marked();
    for (int slot = 0; slot < n; ++slot) expected.Set(mode, slot, FixedColours[bars_order[slot]]);
    // Every row is compared, so a write into another mode's row also fails.
    for (int row = 0; row < PaletteTable::kRows; ++row) {
      EXPECT_EQ(palette.RowOf(row), expected.RowOf(row)) << "mode " << mode << " row " << row;
    }
  }
}

TEST(AutoPaletteTest, ExamplesPerMode) {
  struct Case {
    int mode;
    std::function<std::unique_ptr<RasterImage>()> image;
    std::vector<int> slots;
  };
  // Each case lists the expected leading slots of that mode's row: the most counted colours, then
  // the tie order for colours with equal counts.
  const Case cases[] = {
      {0, Bars, {kMagenta, kBlue}},
      {1, Bars, {kMagenta, kBlue, kWhite, kCyan}},
      {0, [] { return Filled(kBlack); }, {kBlack, kMagenta}},
      {5, [] { return Filled(kBlack); }, {kBlack, kMagenta, kBlue, kCyan}},
      {4, [] { return Filled(kWhite); }, {kWhite, kMagenta}},
      {1, [] { return Counted({{FixedColours[kBlack], 5}, {FixedColours[kWhite], 5}}); },
       {kBlack, kWhite, kMagenta, kRed}},
  };
  for (const Case& c : cases) {
    PaletteTable palette = Marked();
    AutoPalette(*c.image(), c.mode, 0, palette);
    EXPECT_EQ(IndicesOf(palette, c.mode, static_cast<int>(c.slots.size())), c.slots) << c.mode;
  }
}

// The second method counts the picture as mode 2's current row reduces it.
TEST(AutoPaletteTest, SecondMethodCountsThePictureReducedToModeTwosRow) {
  const auto image = Bars();
  PaletteTable palette;
  // Start from each mode's default row. The first call relies on the bars matching mode 2's
  // default row.
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  AutoPalette(*image, 1, 1, palette);  // the bars are in the default row: nothing changes
  EXPECT_EQ(IndicesOf(palette, 1, 4), (std::vector<int>{kMagenta, kBlue, kWhite, kCyan}));

  // With all of row 2 black, the reduction turns every bar black, so black leads and the rest
  // follow the tie order. The loop shows methods 5 and -3 give the same result as 1 here.
  for (int slot = 0; slot < 8; ++slot) palette.Set(2, slot, FixedColours[kBlack]);
  for (int method : {1, 5, -3}) {
    AutoPalette(*image, 1, method, palette);
    EXPECT_EQ(IndicesOf(palette, 1, 4), (std::vector<int>{kBlack, kMagenta, kBlue, kCyan}))
        << method;
  }
  AutoPalette(*image, 2, 1, palette);  // row 2 chosen from itself
  EXPECT_EQ(IndicesOf(palette, 2, 8), (std::vector<int>{0, 5, 4, 6, 1, 7, 3, 2}));

  // With row 2 all white, only white is counted, so mode 4 gets white and then the tie order's
  // first colour.
  for (int slot = 0; slot < 8; ++slot) palette.Set(2, slot, FixedColours[kWhite]);
  AutoPalette(*image, 4, 1, palette);
  EXPECT_EQ(IndicesOf(palette, 4, 2), (std::vector<int>{kWhite, kMagenta}));
  // None of these calls, including the unusual method numbers, reported an error.
  EXPECT_TRUE(TakeReportedErrors().empty());
}

TEST(AutoPaletteTest, InputImageIsUnchanged) {
  auto image = CreateBlankImage(64, 40);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) {
    // The multiplier spreads consecutive indices over many colours, and the mask keeps them within
    // 24 bits.
    image->pixels()[i] = static_cast<Colour>(i * 2654435761u) & 0xFFFFFF;
  }
  // A snapshot taken once, which both method 0 and method 1 must leave intact.
  const std::vector<Colour> before(image->pixels(), image->pixels() + image->pixel_count());
  for (int method : {0, 1}) {
    PaletteTable palette = Marked();
    ResetPalette(palette, 2);
    AutoPalette(*image, 2, method, palette);
    EXPECT_EQ(std::vector<Colour>(image->pixels(), image->pixels() + image->pixel_count()),
              before)
        << method;
  }
}

}  // namespace
}  // namespace zarbex
