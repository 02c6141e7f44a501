#include "convert/dither/remap_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <random>
#include <string>
#include <vector>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_engine.h"
#include "convert/machine/report_error.h"
#include "convert/search/remap_stage.h"
#include "support/drawing.h"
#include "support/reported_errors.h"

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

// An integer quotient rounded down, and rounded to nearest with halves away from zero.
int FloorQuotient(long n, long d) { return static_cast<int>(std::floor(static_cast<double>(n) / d)); }
int NearestQuotient(long n, long d) { return static_cast<int>(std::round(static_cast<double>(n) / d)); }

// The remap written as plainly as it can be, through the drawing operations, one neighbour
// share at a time: the engine must agree with it bit for bit, for every method of the table and
// both scan orders.
std::vector<Colour> ReferenceRemap(const RasterImage& source, int mode, int method, int strength,
                                   const PaletteTable& palette,
                                   ScanOrder scan = ScanOrder::kLeftToRight) {
  auto working = CloneImage(source);
  const int n = FindScreenMode(mode)->colours;
  const float f = static_cast<float>(strength) / 100.0f;
  const DitherMethodEntry* entry = FindDitherMethod(method);
  BeginDrawing(working.get());
  for (int y = 0; y < working->height(); ++y) {
    const bool backwards = scan == ScanOrder::kSerpentine && y % 2 == 1;
    for (int i = 0; i < working->width(); ++i) {
      const int x = backwards ? working->width() - 1 - i : i;
      Colour c = ReadPixel(x, y);
      if (IsCopyingMethod(method)) continue;
      if (entry->kind == MethodKind::kOrdered) {
        const int count = entry->map.size * entry->map.size;
        const int rank = entry->map.ranks[(y % entry->map.size) * entry->map.size +
                                          x % entry->map.size];
        const int offset = FloorQuotient(static_cast<long>(2 * rank + 1 - count) * 255 * strength,
                                         200L * count);
        c = MakeColour(ClampChannel(RedOf(c), offset), ClampChannel(GreenOf(c), offset),
                       ClampChannel(BlueOf(c), offset));
      }
      const Colour p = FindNearestColour(c, palette, mode, n);
      WritePixel(x, y, p);
      if (entry->kind != MethodKind::kDiffusion) continue;
      const int e[3] = {
          static_cast<int>(std::nearbyint((RedOf(c) - RedOf(p)) * static_cast<double>(f))),
          static_cast<int>(std::nearbyint((GreenOf(c) - GreenOf(p)) * static_cast<double>(f))),
          static_cast<int>(std::nearbyint((BlueOf(c) - BlueOf(p)) * static_cast<double>(f)))};
      const DiffusionKernel& kernel = entry->kernel;
      const auto share = [&](int weight, int term) {
        return kernel.rounding == ShareRounding::kFloor
                   ? FloorQuotient(weight * term, kernel.divisor)
                   : NearestQuotient(weight * term, kernel.divisor);
      };
      for (const KernelTap& tap : kernel.taps) {
        const int nx = x + (backwards ? -tap.dx : tap.dx), ny = y + tap.dy;
        if (nx < 0 || nx >= working->width() || ny >= working->height()) continue;
        const Colour v = ReadPixel(nx, ny);
        WritePixel(nx, ny, MakeColour(ClampChannel(RedOf(v), share(tap.weight, e[0])),
                                      ClampChannel(GreenOf(v), share(tap.weight, e[1])),
                                      ClampChannel(BlueOf(v), share(tap.weight, e[2]))));
      }
    }
  }
  EndDrawing();
  return Pixels(*working);
}

// Every code RemapImage accepts: the table's methods and the codes that copy.
std::vector<int> AcceptedCodes() {
  std::vector<int> codes = {2, 3, 4, 6, 8, 9, 10};
  for (const DitherMethodEntry& method : MethodTable) codes.push_back(method.code);
  return codes;
}

// The codes whose every pixel the plain algorithm below decides: all but the optimising
// method, which searches beyond it (optimised_remap_test.cpp).
std::vector<int> PlainCodes() {
  std::vector<int> codes = AcceptedCodes();
  std::erase_if(codes, [](int code) {
    const DitherMethodEntry* method = FindDitherMethod(code);
    return method != nullptr && method->kind == MethodKind::kOptimise;
  });
  return codes;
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
      for (const ScreenMode& mode : BitmapModeTable) {
        for (int method : PlainCodes()) {
          for (int strength : {0, 1, 25, 30, 50, 75, 99, 100}) {
            for (ScanOrder scan : {ScanOrder::kLeftToRight, ScanOrder::kSerpentine}) {
              auto result = RemapImage(*source, mode.number, method, strength, *palette,
                                       {scan, ColourDistance()});
              ASSERT_TRUE(result);
              ASSERT_EQ(Pixels(*result),
                        ReferenceRemap(*source, mode.number, method, strength, *palette, scan))
                  << name << " palette " << (palette == &shifted ? "shifted" : "random")
                  << " mode " << mode.number << " method " << method << " strength " << strength
                  << (scan == ScanOrder::kSerpentine ? " serpentine" : "");
            }
          }
        }
      }
    }
  }
}

// The fast path serves the original methods; the general loop must give the same bits there.
TEST(RemapImageTest, TheGeneralLoopAndTheFastPathAgree) {
  const PaletteTable palette = DefaultPalette();
  for (const auto& source : {Photo(37, 23, 21), Photo(161, 7, 22), Extremes(65, 6, 23)}) {
    for (const ScreenMode& mode : BitmapModeTable) {
      const std::span<const Colour> slots(palette.RowOf(mode.number).data(),
                                          static_cast<std::size_t>(mode.colours));
      for (int method : {kDitherNone, kDitherSimple, kDitherFloydSteinberg, kDitherSierra24A}) {
        for (int strength : {0, 25, 50, 75, 100}) {
          auto fast = CloneImage(*source);
          auto general = CloneImage(*source);
          ASSERT_TRUE(RemapFast(*fast, slots, *FindDitherMethod(method), strength, {}));
          RemapGeneral(*general, slots, *FindDitherMethod(method), strength, {});
          ASSERT_EQ(Pixels(*fast), Pixels(*general))
              << source->width() << " mode " << mode.number << " method " << method
              << " strength " << strength;
        }
      }
    }
  }
}

TEST(RemapImageTest, Invariants) {
  PaletteTable palette = DefaultPalette();
  auto source = Photo(64, 40, 3);
  const auto original = Pixels(*source);
  for (const ScreenMode& mode : BitmapModeTable) {
    const PaletteTable::Row& row = palette.RowOf(mode.number);
    auto none = RemapImage(*source, mode.number, kDitherNone, 50, palette);
    ASSERT_TRUE(none);
    // An image made only of the mode's slot Colours passes through every method unchanged.
    auto in_palette = CloneImage(*source);
    for (std::size_t i = 0; i < in_palette->pixel_count(); ++i) {
      in_palette->pixels()[i] = row[i % mode.colours];
    }
    for (int method : AcceptedCodes()) {
      for (int strength : {0, 37, 50, 100}) {
        for (const RemapOptions& options :
             {RemapOptions{}, RemapOptions{ScanOrder::kSerpentine, {}},
              RemapOptions{ScanOrder::kSerpentine, ColourDistance(ColourMatch::kPerceptual)}}) {
          auto result = RemapImage(*in_palette, mode.number, method, strength, palette, options);
          ASSERT_TRUE(result);
          EXPECT_EQ(Pixels(*result), Pixels(*in_palette)) << mode.number << "/" << method;
        }
      }
    }
    for (const DitherMethodEntry& method_entry : MethodTable) {
      const int method = method_entry.code;
      // Strength 0 is None, but for the optimising method, which searches on from there.
      auto zero = RemapImage(*source, mode.number, method, 0, palette);
      if (method_entry.kind != MethodKind::kOptimise) {
        EXPECT_EQ(Pixels(*zero), Pixels(*none)) << mode.number << "/" << method;
      }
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

// Serpentine scanning: the first row is scanned as usual; the second, right to left with every
// kernel mirrored, is the ordinary scan of the mirrored row (here it receives no error from the
// first row, which is made of palette colours).
TEST(RemapImageTest, ASerpentineSecondRowIsTheMirroredRowScannedOrdinarily) {
  const PaletteTable palette = DefaultPalette();
  const auto noise = Photo(29, 1, 31);
  auto picture = CreateBlankImage(29, 2);
  for (int x = 0; x < 29; ++x) {
    picture->row(0)[x] = noise->row(0)[x];
    picture->row(1)[x] = noise->row(0)[x];
  }
  auto mirrored = CreateBlankImage(29, 1);
  for (int x = 0; x < 29; ++x) mirrored->row(0)[x] = noise->row(0)[28 - x];
  for (const DitherMethodEntry& method : MethodTable) {
    if (method.kind != MethodKind::kDiffusion) continue;
    for (const ScreenMode& mode : BitmapModeTable) {
      const PaletteTable::Row& row = palette.RowOf(mode.number);
      auto flat_top = CloneImage(*picture);
      for (int x = 0; x < 29; ++x) flat_top->row(0)[x] = row[x % mode.colours];
      const RemapOptions serpentine{ScanOrder::kSerpentine, {}};
      auto first = RemapImage(*picture, mode.number, method.code, 100, palette, serpentine);
      auto ordinary = RemapImage(*noise, mode.number, method.code, 100, palette);
      auto second = RemapImage(*flat_top, mode.number, method.code, 100, palette, serpentine);
      auto reference = RemapImage(*mirrored, mode.number, method.code, 100, palette);
      for (int x = 0; x < 29; ++x) {
        ASSERT_EQ(first->row(0)[x], ordinary->row(0)[x]) << method.name << " " << mode.number;
        ASSERT_EQ(second->row(1)[x], reference->row(0)[28 - x]) << method.name << " " << x;
      }
    }
  }
}

TEST(RemapImageTest, OrderedDitheringShowsAFlatGreyInItsProportion) {
  const PaletteTable palette = DefaultPalette();
  auto grey = CreateBlankImage(64, 64);
  for (std::size_t i = 0; i < grey->pixel_count(); ++i) grey->pixels()[i] = MakeColour(64, 64, 64);
  // About a quarter of the map's thresholds lift 64 to 128 or more, where white is nearer.
  for (int method : {kDitherBayer2, kDitherBayer4, kDitherBayer8, kDitherBlueNoise}) {
    auto result = RemapImage(*grey, 0, method, 100, palette);
    ASSERT_TRUE(result);
    const auto whites = std::count(result->pixels(), result->pixels() + result->pixel_count(),
                                   kWhite);
    EXPECT_NEAR(static_cast<double>(whites) / result->pixel_count(), 64.0 / 255, 0.003)
        << method;
  }
}

TEST(ThresholdMapTest, BayerMapsAreTheClassicOnesAndBlueNoiseIsEvenlySpread) {
  EXPECT_EQ(kBayer2Ranks, (std::array<std::uint16_t, 4>{0, 2, 3, 1}));
  EXPECT_EQ(kBayer4Ranks, (std::array<std::uint16_t, 16>{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9,
                                                        15, 7, 13, 5}));
  for (const ThresholdMap& map : {kBayer8Map, kBlueNoiseMap}) {
    std::vector<std::uint16_t> sorted(map.ranks.begin(), map.ranks.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t r = 0; r < sorted.size(); ++r) ASSERT_EQ(sorted[r], r);
  }
  // Blue noise: the first tenth of the points lit keep apart on the tiled plane: none side by
  // side, and their nearest neighbours well away on average (white noise has a tenth of its
  // points touching another).
  const int size = kBlueNoiseMap.size;
  std::vector<std::pair<int, int>> lit;
  for (int p = 0; p < size * size; ++p) {
    if (kBlueNoiseMap.ranks[p] < size * size / 10) lit.emplace_back(p % size, p / size);
  }
  int closest = size * size;
  double mean_nearest = 0;
  for (std::size_t i = 0; i < lit.size(); ++i) {
    int nearest = size * size;
    for (std::size_t j = 0; j < lit.size(); ++j) {
      if (i == j) continue;
      const int dx = std::abs(lit[i].first - lit[j].first);
      const int dy = std::abs(lit[i].second - lit[j].second);
      const int wx = std::min(dx, size - dx), wy = std::min(dy, size - dy);
      nearest = std::min(nearest, wx * wx + wy * wy);
    }
    closest = std::min(closest, nearest);
    mean_nearest += static_cast<double>(nearest) / lit.size();
  }
  EXPECT_GE(closest, 2);
  EXPECT_GE(mean_nearest, 5.0);
}

TEST(RemapImageTest, PerceptualMatchingChoosesByLookAndSpreadsInLinearLight) {
  const PaletteTable palette = DefaultPalette();
  const RemapOptions perceptual{ScanOrder::kLeftToRight, ColourDistance(ColourMatch::kPerceptual)};
  // Dark blue is nearer black by its channel values, but looks blue.
  auto dark_blue = CreateBlankImage(1, 1);
  dark_blue->row(0)[0] = MakeColour(0, 0, 100);
  EXPECT_EQ(RemapImage(*dark_blue, 2, kDitherNone, 50, palette)->row(0)[0], kBlack);
  EXPECT_EQ(RemapImage(*dark_blue, 2, kDitherNone, 50, palette, perceptual)->row(0)[0],
            MakeColour(0, 0, 255));
  // Grey 128 gives about a fifth of white's light: dithered in linear light to black and white,
  // about a fifth of the pixels are white, where the classic remap makes half of them white.
  auto grey = CreateBlankImage(128, 128);
  for (std::size_t i = 0; i < grey->pixel_count(); ++i) grey->pixels()[i] = MakeColour(128, 128, 128);
  const auto white_share = [&](const RemapOptions& options, int method) {
    auto result = RemapImage(*grey, 0, method, 100, palette, options);
    return static_cast<double>(std::count(result->pixels(), result->pixels() + result->pixel_count(),
                                          kWhite)) /
           result->pixel_count();
  };
  for (int method : {kDitherFloydSteinberg, kDitherJarvisJudiceNinke, kDitherBayer8,
                     kDitherBlueNoise}) {
    EXPECT_NEAR(white_share(perceptual, method), 0.216, 0.02) << method;
    EXPECT_NEAR(white_share({}, method), 0.5, 0.03) << method;
  }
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

}  // namespace
}  // namespace zarbex
