#include "convert/remap_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "convert/dither_kernels.h"
#include "convert/report_error.h"
#include "support/reported_errors.h"
#include "imaging/drawing.h"

namespace zarbex {
namespace {

constexpr Colour kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr Colour Red(int v) { return MakeColour(v, 0, 0); }

PaletteTable DefaultPalette() {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  return palette;
}

std::unique_ptr<RasterImage> Photo(int width, int height, unsigned seed) {
  auto image = CreateBlankImage(width, height);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) {
    image->pixels()[i] = random() & 0xFFFFFF;
  }
  return image;
}

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

// The remap written as plainly as it can be, through the drawing operations, one neighbour
// share at a time: the optimised remap must agree with it bit for bit.
std::vector<Colour> ReferenceRemap(const RasterImage& source, int mode, int method, int strength,
                                   const PaletteTable& palette) {
  auto working = CloneImage(source);
  const int n = FindScreenMode(mode)->colours;
  const float f = static_cast<float>(strength) / 100.0f;
  BeginDrawing(working.get());
  for (int y = 0; y < working->height(); ++y) {
    for (int x = 0; x < working->width(); ++x) {
      const Colour c = ReadPixel(x, y);
      if (IsCopyingMethod(method)) continue;
      const Colour p = FindNearestColour(c, palette, mode, n);
      WritePixel(x, y, p);
      const int e[3] = {
          static_cast<int>(std::nearbyint((RedOf(c) - RedOf(p)) * static_cast<double>(f))),
          static_cast<int>(std::nearbyint((GreenOf(c) - GreenOf(p)) * static_cast<double>(f))),
          static_cast<int>(std::nearbyint((BlueOf(c) - BlueOf(p)) * static_cast<double>(f)))};
      for (const KernelTap& tap : KernelFor(method)) {
        const int nx = x + tap.dx, ny = y + tap.dy;
        if (nx < 0 || nx >= working->width() || ny >= working->height()) continue;
        const Colour v = ReadPixel(nx, ny);
        WritePixel(nx, ny,
                   MakeColour(ClampChannel(RedOf(v), (tap.multiplier * e[0]) >> tap.shift),
                              ClampChannel(GreenOf(v), (tap.multiplier * e[1]) >> tap.shift),
                              ClampChannel(BlueOf(v), (tap.multiplier * e[2]) >> tap.shift)));
      }
    }
  }
  EndDrawing();
  return Pixels(*working);
}

TEST(FindNearestColourTest, LowestSlotWinsTiesAndOnlyCountSlotsAreSeen) {
  PaletteTable palette = DefaultPalette();
  palette.Set(1, 0, Red(100));
  palette.Set(1, 1, Red(120));
  palette.Set(1, 2, Red(110));
  palette.Set(1, 3, Red(80));
  palette.Set(1, 4, Red(111));  // exact match for 111, but beyond mode 1's four slots
  EXPECT_EQ(FindNearestColour(Red(110), palette, 1, 4), Red(110));
  EXPECT_EQ(FindNearestColour(Red(111), palette, 1, 4), Red(110));
  EXPECT_EQ(FindNearestColour(Red(90), palette, 1, 4), Red(100));  // 80 and 100 tie: slot 0
  EXPECT_EQ(FindNearestColour(Red(90), palette, 1, 0), kBlack);
  EXPECT_EQ(FindNearestColour(kWhite, palette, 0, 2), kWhite);
  EXPECT_EQ(FindNearestColour(InvalidColour, palette, 0, 2), kWhite);
}

TEST(ClampChannelTest, LimitsToAByte) {
  EXPECT_EQ(ClampChannel(250, 10), 255);
  EXPECT_EQ(ClampChannel(5, -10), 0);
  EXPECT_EQ(ClampChannel(5, 10), 15);
  EXPECT_EQ(ClampChannel(0, 255), 255);
}

// The source pixel sits at (1, 0) of a 3 x 2 image, between pixels that receive its shares.
// Mode 2's palette is black and the reds 97..103: the source goes to black or to one of the
// reds, and every other pixel is primed so that the share it should receive lands it exactly on
// red 100, which passes nothing on. A share that is off by one shows as 99 or 101.
struct ShareCase {
  const char* name;
  int method;
  int strength;
  int source_red;
  // Shares the pixels (0,0), (2,0), (0,1), (1,1), (2,1) should receive, hand-computed.
  int shares[5];
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class DiffusionShareTest : public testing::TestWithParam<ShareCase> {};

TEST_P(DiffusionShareTest, EachNeighbourReceivesItsFlooredShare) {
  const ShareCase& c = GetParam();
  PaletteTable palette;
  palette.Set(2, 0, kBlack);
  for (int s = 1; s < 8; ++s) palette.Set(2, s, Red(96 + s));
  const std::pair<int, int> places[5] = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  auto image = CreateBlankImage(3, 2);
  image->row(0)[1] = Red(c.source_red);
  for (int k = 0; k < 5; ++k) image->row(places[k].second)[places[k].first] = Red(100 - c.shares[k]);
  image->row(0)[0] = Red(100);  // processed before the source: receives nothing
  auto result = RemapImage(*image, 2, c.method, c.strength, palette);
  ASSERT_TRUE(result);
  for (int k = 1; k < 5; ++k) {
    EXPECT_EQ(RedOf(result->row(places[k].second)[places[k].first]), 100)
        << "pixel (" << places[k].first << "," << places[k].second << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shares, DiffusionShareTest,
    testing::Values(
        // source 15 goes to black: error +15; 82 goes to red 97: error -15.
        ShareCase{"FloydPlus15", kDitherFloydSteinberg, 100, 15, {0, 6, 2, 4, 0}},
        ShareCase{"FloydMinus15", kDitherFloydSteinberg, 100, 82, {0, -7, -3, -5, -1}},
        ShareCase{"FloydPlus1", kDitherFloydSteinberg, 100, 104, {0, 0, 0, 0, 0}},
        ShareCase{"FloydMinus1", kDitherFloydSteinberg, 100, 96, {0, -1, -1, -1, -1}},
        // Strength 50 halves the error and rounds ties to even: 15 -> 8, 13 -> 6, -13 -> -6.
        ShareCase{"FloydHalf15", kDitherFloydSteinberg, 50, 15, {0, 3, 1, 2, 0}},
        ShareCase{"FloydHalf13", kDitherFloydSteinberg, 50, 13, {0, 2, 1, 1, 0}},
        ShareCase{"FloydHalfMinus13", kDitherFloydSteinberg, 50, 84, {0, -3, -2, -2, -1}},
        ShareCase{"FloydHalfMinus15", kDitherFloydSteinberg, 50, 82, {0, -4, -2, -3, -1}},
        // 0.3f is a little above 0.3, so 15 * f is just above 4.5 and rounds to 5.
        ShareCase{"FloydThirty", kDitherFloydSteinberg, 30, 15, {0, 2, 0, 1, 0}},
        ShareCase{"SimplePlus15", kDitherSimple, 100, 15, {0, 3, 0, 3, 0}},
        ShareCase{"SimpleMinus15", kDitherSimple, 100, 82, {0, -4, 0, -4, 0}},
        ShareCase{"SierraPlus15", kDitherSierra24A, 100, 15, {0, 7, 3, 3, 0}},
        ShareCase{"SierraMinus15", kDitherSierra24A, 100, 82, {0, -8, -4, -4, 0}},
        ShareCase{"StrengthZero", kDitherFloydSteinberg, 0, 15, {0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST(RemapImageTest, EdgesPassOnlyTheSharesThatFit) {
  PaletteTable palette;
  palette.Set(2, 0, kBlack);
  for (int s = 1; s < 8; ++s) palette.Set(2, s, Red(96 + s));
  // A one-pixel-wide image passes only (5e) >> 4 below: 15 gives 4.
  auto column = CreateBlankImage(1, 2);
  column->row(0)[0] = Red(15);
  column->row(1)[0] = Red(96);
  auto result = RemapImage(*column, 2, kDitherFloydSteinberg, 100, palette);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->row(1)[0], Red(100));
  // The last column passes below and lower-left; the last row passes only to the right.
  auto square = CreateBlankImage(2, 2);
  square->row(0)[0] = Red(100);
  square->row(0)[1] = Red(15);
  square->row(1)[0] = Red(98);  // lower-left share 2
  square->row(1)[1] = Red(96);  // below share 4
  result = RemapImage(*square, 2, kDitherFloydSteinberg, 100, palette);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->row(1)[0], Red(100));
  EXPECT_EQ(result->row(1)[1], Red(100));
}

TEST(RemapImageTest, ClampingLosesTheExcess) {
  PaletteTable palette = DefaultPalette();
  // Mode 0, black and white. Grey 100 goes to black and passes +43 to a 250 grey, which clamps
  // at white and so passes nothing on: the 120 grey after it stays black. Mirrored at 0.
  const struct {
    int grey[3];
    Colour expected[3];
  } cases[] = {
      {{100, 250, 120}, {kBlack, kWhite, kBlack}},
      {{155, 5, 135}, {kWhite, kBlack, kWhite}},
  };
  for (const auto& c : cases) {
    auto image = CreateBlankImage(3, 1);
    for (int x = 0; x < 3; ++x) image->row(0)[x] = MakeColour(c.grey[x], c.grey[x], c.grey[x]);
    auto result = RemapImage(*image, 0, kDitherFloydSteinberg, 100, palette);
    ASSERT_TRUE(result);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(result->row(0)[x], c.expected[x]) << c.grey[0] << x;
  }
}

// Pixels made only of channel values at and next to the ends of the range, where most shares
// are clamped away.
std::unique_ptr<RasterImage> Extremes(int width, int height, unsigned seed) {
  auto image = CreateBlankImage(width, height);
  std::mt19937 random(seed);
  constexpr int kValues[] = {0, 0, 0, 1, 2, 128, 253, 254, 255, 255, 255};
  for (std::size_t i = 0; i < image->pixel_count(); ++i) {
    image->pixels()[i] = MakeColour(kValues[random() % 11], kValues[random() % 11],
                                    kValues[random() % 11]);
  }
  return image;
}

TEST(RemapImageTest, MatchesThePlainAlgorithmEverywhere) {
  PaletteTable shifted = DefaultPalette();
  shifted.Set(1, 2, MakeColour(40, 90, 200));  // a palette away from the corners, too
  // Random slots, with repeats so that equally near slots occur, and with the top byte set in
  // one slot, which must still come out bit for bit.
  PaletteTable random_slots;
  std::mt19937 random(5);
  for (int mode = 0; mode <= 8; ++mode) {
    for (int slot = 0; slot < 8; ++slot) random_slots.Set(mode, slot, random() & 0xFFFFFF);
    random_slots.Set(mode, 1, random_slots.Get(mode, 0));
    random_slots.Set(mode, 6, random_slots.Get(mode, 3));
  }
  random_slots.Set(5, 2, random_slots.Get(5, 2) | 0x7F000000u);
  // Widths below, at and across the block sizes the remap works in, and single rows and
  // columns, where taps fall off every edge.
  const struct {
    const char* name;
    std::unique_ptr<RasterImage> image;
  } images[] = {
      {"photo 37x23", Photo(37, 23, 7)},
      {"photo 1x9", Photo(1, 9, 8)},
      {"photo 16x3", Photo(16, 3, 9)},
      {"photo 17x4", Photo(17, 4, 10)},
      {"photo 33x1", Photo(33, 1, 11)},
      {"photo 70x5", Photo(70, 5, 12)},
      {"extremes 31x9", Extremes(31, 9, 13)},
      {"extremes 48x4", Extremes(48, 4, 14)},
  };
  for (const PaletteTable* palette : {&shifted, &random_slots}) {
    for (const auto& [name, source] : images) {
      for (const ScreenMode& mode : ModeTable) {
        for (int method : {0, 5, 7, 11, 2, 10}) {
          for (int strength : {0, 1, 25, 30, 50, 75, 99, 100}) {
            auto result = RemapImage(*source, mode.number, method, strength, *palette);
            ASSERT_TRUE(result);
            ASSERT_EQ(Pixels(*result),
                      ReferenceRemap(*source, mode.number, method, strength, *palette))
                << name << " palette " << (palette == &shifted ? "shifted" : "random")
                << " mode " << mode.number << " method " << method << " strength " << strength;
          }
        }
      }
    }
  }
}

TEST(RemapImageTest, Invariants) {
  PaletteTable palette = DefaultPalette();
  auto source = Photo(64, 40, 3);
  const auto original = Pixels(*source);
  for (const ScreenMode& mode : ModeTable) {
    const PaletteTable::Row& row = palette.RowOf(mode.number);
    auto none = RemapImage(*source, mode.number, kDitherNone, 50, palette);
    ASSERT_TRUE(none);
    // An image made only of the mode's slot Colours passes through every method unchanged.
    auto in_palette = CloneImage(*source);
    for (std::size_t i = 0; i < in_palette->pixel_count(); ++i) {
      in_palette->pixels()[i] = row[i % mode.colours];
    }
    for (int method : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
      for (int strength : {0, 37, 50, 100}) {
        auto result = RemapImage(*in_palette, mode.number, method, strength, palette);
        ASSERT_TRUE(result);
        EXPECT_EQ(Pixels(*result), Pixels(*in_palette)) << mode.number << "/" << method;
      }
    }
    for (int method : {5, 7, 11}) {
      // Strength 0 is None.
      auto zero = RemapImage(*source, mode.number, method, 0, palette);
      EXPECT_EQ(Pixels(*zero), Pixels(*none)) << mode.number << "/" << method;
      // Every result pixel is one of the mode's first n slots, bit for bit.
      auto full = RemapImage(*source, mode.number, method, 100, palette);
      for (std::size_t i = 0; i < full->pixel_count(); ++i) {
        const Colour p = full->pixels()[i];
        ASSERT_NE(std::find(row.begin(), row.begin() + mode.colours, p), row.begin() + mode.colours);
      }
    }
    for (int method : {2, 3, 4, 6, 8, 9, 10}) {
      auto copy = RemapImage(*source, mode.number, method, 100, palette);
      EXPECT_EQ(Pixels(*copy), original) << method;
    }
  }
  EXPECT_EQ(Pixels(*source), original);
  EXPECT_TRUE(TakeReportedErrors().empty());
}

TEST(RemapImageTest, OnlyTheModesOwnRowCounts) {
  PaletteTable palette = DefaultPalette();
  auto source = Photo(16, 16, 11);
  auto before = RemapImage(*source, 4, kDitherFloydSteinberg, 100, palette);
  for (int mode : {0, 1, 2, 5, 8}) {
    for (int s = 0; s < 8; ++s) palette.Set(mode, s, MakeColour(1, 2, 3));
  }
  palette.Set(4, 2, MakeColour(7, 7, 7));  // beyond mode 4's two slots
  auto after = RemapImage(*source, 4, kDitherFloydSteinberg, 100, palette);
  EXPECT_EQ(Pixels(*after), Pixels(*before));
}

TEST(RemapImageTest, ReportsTheFirstFailingCheck) {
  PaletteTable palette = DefaultPalette();
  auto source = Photo(4, 4, 1);
  const struct {
    int mode, method, strength;
    const char* reason;
  } cases[] = {
      {2, 0, 101, "Dither value out of range (101) in RemapImage()."},
      {2, 0, -1, "Dither value out of range (-1) in RemapImage()."},
      {3, 1, -1, "Dither value out of range (-1) in RemapImage()."},
      {3, 5, 50, "Invalid screen mode parameter passed (3) in RemapImage()."},
      {6, 0, 50, "Invalid screen mode parameter passed (6) in RemapImage()."},
      {7, 0, 50, "Invalid screen mode parameter passed (7) in RemapImage()."},
      {9, 1, 50, "Invalid screen mode parameter passed (9) in RemapImage()."},
      {-2, 0, 0, "Invalid screen mode parameter passed (-2) in RemapImage()."},
      {2, 1, 50, "Invalid dither method passed (1) in RemapImage()."},
      {8, 12, 0, "Invalid dither method passed (12) in RemapImage()."},
      {0, -1, 100, "Invalid dither method passed (-1) in RemapImage()."},
  };
  TakeReportedErrors();
  for (const auto& c : cases) {
    EXPECT_EQ(RemapImage(*source, c.mode, c.method, c.strength, palette), nullptr) << c.reason;
    EXPECT_EQ(TakeReportedErrors(),
              std::vector<std::string>{"Unfortunately an error has occurred.\n\nReason: " +
                                       std::string(c.reason)});
  }
}

TEST(RemapImageTest, ClosesTheDrawingItLeaves) {
  PaletteTable palette = DefaultPalette();
  auto source = Photo(4, 4, 1);
  auto other = CreateBlankImage(2, 2);
  ASSERT_TRUE(BeginDrawing(other.get()));
  auto result = RemapImage(*source, 2, kDitherSimple, 100, palette);
  ASSERT_TRUE(result);
  EXPECT_EQ(ReadPixel(0, 0), InvalidColour);
}

}  // namespace
}  // namespace zarbex
