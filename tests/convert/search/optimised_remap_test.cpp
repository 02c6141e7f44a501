/*
 * Tests the optimised remap. StartOptimised writes into an image the best-scoring diffusion listed
 * in kOptimisedStarts, or plain nearest colours at strength zero, and returns that score;
 * RemapImage with kDitherOptimised must then do better. Working builds a mode-width, 256-row test
 * picture with smooth channels and a step edge, and SlotsOf cuts the palette row to the mode's
 * colour count. The tests check the start, that repeated runs match, that the result strictly
 * improves, that a picture already in slot colours is unchanged, and that stopping progress leaves
 * a partly improved screen.
 */
#include "convert/search/optimised_remap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/conversion/pipeline.h"
#include "convert/dither/remap_engine.h"
#include "convert/machine/screen_mode.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

// Soft shapes and a sharp edge, at the mode's grid.
std::unique_ptr<RasterImage> Working(int mode) {
  const int width = FindScreenMode(mode)->width;
  auto image = CreateBlankImage(width, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = y / 256.0;
      // Pixels with u + v above 1.2, the lower-right corner, get 60 more green. Green stays at
      // most 190 + 60 = 250, inside a channel's range.
      const int edge = u + v > 1.2 ? 60 : 0;
      image->row(y)[x] = MakeColour(static_cast<int>(127.5 + 127 * std::sin(5 * u + 2 * v)),
                                    static_cast<int>(190 * v * (1 - 0.4 * u)) + edge,
                                    static_cast<int>(127.5 + 127 * std::cos(7 * u * v + 1)));
    }
  }
  return image;
}

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

// The mode's palette row is cut to FindScreenMode(mode)->colours entries, the slots that screen
// can use.
std::span<const Colour> SlotsOf(const PaletteTable& palette, int mode) {
  return {palette.RowOf(mode).data(), static_cast<std::size_t>(FindScreenMode(mode)->colours)};
}

std::unique_ptr<RasterImage> Optimised(const RasterImage& working, int mode, int strength,
                                       const RemapOptions& options = {}) {
  return RemapImage(working, mode, kDitherOptimised, strength, DefaultPaletteTable(), options);
}

TEST(OptimisedRemapTest, StartsFromTheBetterDiffusionAndOnlyImprovesOnIt) {
  const PaletteTable palette = DefaultPaletteTable();
  for (const int mode : {2, 5}) {
    const auto working = Working(mode);
    const QualityReference reference(*working);
    // The start is the better of the two diffusions, each scored on its own.
    double diffused = 1e9;
    for (const OptimisedStart& start : kOptimisedStarts) {
      const auto screen = RemapImage(*working, mode, start.method, start.strength(75), palette,
                                     {start.scan, ColourDistance(start.match)});
      diffused = std::min(diffused, reference.ScoreOf(*screen));
    }
    auto start = CloneImage(*working);
    // Exact equality: StartOptimised must both return the minimum found above and leave that
    // screen in the image.
    EXPECT_EQ(StartOptimised(*start, SlotsOf(palette, mode), 75, reference), diffused);
    EXPECT_EQ(reference.ScoreOf(*start), diffused);

    // Two runs must give identical pixels, and the result must score strictly below the best
    // start.
    const auto first = Optimised(*working, mode, 75);
    const auto second = Optimised(*working, mode, 75);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Pixels(*first), Pixels(*second)) << "mode " << mode;
    EXPECT_LT(reference.ScoreOf(*first), diffused) << "mode " << mode;
  }
}

TEST(OptimisedRemapTest, StrengthZeroStartsFromTheNearestColours) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto working = Working(1);
  const QualityReference reference(*working);
  auto start = CloneImage(*working);
  StartOptimised(*start, SlotsOf(palette, 1), 0, reference);
  const auto nearest = RemapImage(*working, 1, kDitherNone, 0, palette,
                                  {ScanOrder::kLeftToRight, ColourDistance(ColourMatch::kPerceptual)});
  EXPECT_EQ(Pixels(*start), Pixels(*nearest));
}

TEST(OptimisedRemapTest, APictureInThePaletteComesOutUnchanged) {
  const PaletteTable palette = DefaultPaletteTable();
  for (const int mode : {0, 2}) {
    auto in_palette = Working(mode);
    const auto slots = SlotsOf(palette, mode);
    // Blocks of slot colours, as a screen would show them.
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < in_palette->width(); ++x) {
        // x / 5 + y / 7 steps through the slots in blocks, so every pixel already equals a slot
        // colour.
        in_palette->row(y)[x] = slots[(x / 5 + y / 7) % slots.size()];
      }
    }
    const auto result = Optimised(*in_palette, mode, 100);
    ASSERT_TRUE(result);
    EXPECT_EQ(Pixels(*result), Pixels(*in_palette)) << "mode " << mode;
  }
}

TEST(OptimisedRemapTest, AProgressThatSaysStopKeepsTheScreenSoFar) {
  const auto working = Working(2);
  const QualityReference reference(*working);
  RemapOptions options;
  int calls = 0;
  std::vector<double> reports;
  options.progress = [&](double fraction) {
    reports.push_back(fraction);
    // Returns false on the second report, which stops the search midway.
    return ++calls < 2;
  };
  const auto stopped = Optimised(*working, 2, 100, options);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(calls, 2);
  const auto whole = Optimised(*working, 2, 100);
  auto start = CloneImage(*working);
  // A full start at strength 100, scored against the same reference, gives the upper bound for the
  // stopped screen.
  const double start_score = StartOptimised(*start, SlotsOf(DefaultPaletteTable(), 2), 100, reference);
  // Between the start and the settled screen, and neither of them.
  EXPECT_LT(reference.ScoreOf(*stopped), start_score);
  EXPECT_GT(reference.ScoreOf(*stopped), reference.ScoreOf(*whole));
  EXPECT_LE(reports.back(), 1.0);
  EXPECT_LT(reports.front(), reports.back());
}

}  // namespace
}  // namespace zarbex
