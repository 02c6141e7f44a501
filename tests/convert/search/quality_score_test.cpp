#include "convert/search/quality_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

using PixelRecipe = std::function<Colour(int x, int y)>;

std::unique_ptr<RasterImage> Picture(int width, int height, const PixelRecipe& recipe) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->row(y)[x] = recipe(x, y);
  }
  return image;
}

// Soft shapes and gradients in every channel.
Colour PhotoLike(int x, int y, int width, int height) {
  const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
  return MakeColour(static_cast<int>(127.5 + 127 * std::sin(5 * u + 2 * v)),
                    static_cast<int>(250 * v * (1 - 0.4 * u)),
                    static_cast<int>(127.5 + 127 * std::cos(7 * u * v + 1)));
}

Colour Grey(int v) { return MakeColour(v, v, v); }

TEST(QualityScoreTest, APictureAgainstItselfScoresZero) {
  struct Case {
    int width, height;
  };
  for (const Case size : {Case{320, 256}, Case{640, 256}, Case{80, 256}, Case{123, 77},
                          Case{1000, 700}, Case{1, 1}}) {
    const auto picture = Picture(size.width, size.height, [&](int x, int y) {
      return PhotoLike(x, y, size.width, size.height);
    });
    EXPECT_EQ(QualityScore(*picture, *picture), 0.0) << size.width << "x" << size.height;
  }
}

TEST(QualityScoreTest, MoreNoiseScoresWorse) {
  const auto picture = Picture(320, 256, [](int x, int y) { return PhotoLike(x, y, 320, 256); });
  const QualityReference reference(*picture);
  double previous = 0;
  for (const int amplitude : {4, 16, 48, 128}) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    const auto noisy = Picture(320, 256, [&](int x, int y) {
      const Colour p = picture->row(y)[x];
      return MakeColour(ClampChannel(RedOf(p), noise(random)),
                        ClampChannel(GreenOf(p), noise(random)),
                        ClampChannel(BlueOf(p), noise(random)));
    });
    const double score = reference.ScoreOf(*noisy);
    EXPECT_GT(score, previous) << "noise of +-" << amplitude;
    previous = score;
  }
}

// From far enough for a diffusion's pattern to blend.
TEST(QualityScoreTest, ADitheredRampScoresBetterThanTheRampThresholded) {
  PaletteTable palette = DefaultPaletteTable();
  const PixelRecipe ramps[] = {
      [](int x, int) { return Grey(x * 255 / 639); },
      [](int x, int y) { return MakeColour(x * 255 / 639, y, 255 - x * 255 / 639); },
  };
  for (const ScreenMode& mode : BitmapModeTable) {
    for (const PixelRecipe& recipe : ramps) {
      const auto ramp = Picture(640, 256, recipe);
      const auto working = ScaledCopy(*ramp, mode.width, 256, Smooth);
      const QualityReference reference(*ramp, kMaxViewingDistance);
      const auto dithered = RemapImage(*working, mode.number, kDitherFloydSteinberg, 100, palette);
      const auto thresholded = RemapImage(*working, mode.number, kDitherNone, 0, palette);
      EXPECT_LT(reference.ScoreOf(*dithered), reference.ScoreOf(*thresholded)) << mode.label;
    }
  }
}

// Neighbouring pixels mix as light does: black and white in fine alternation look, from far
// enough for them to blend, like the grey of half white's light (188), not like the grey
// halfway in code values (128).
TEST(QualityScoreTest, PixelsMixInLinearLight) {
  const auto checks = Picture(640, 256, [](int x, int y) { return Grey((x + y) % 2 * 255); });
  const double as_light = QualityScore(*Picture(64, 64, [](int, int) { return Grey(188); }),
                                       *checks, kMaxViewingDistance);
  const double as_codes = QualityScore(*Picture(64, 64, [](int, int) { return Grey(128); }),
                                       *checks, kMaxViewingDistance);
  EXPECT_LT(as_light, 0.5);
  EXPECT_GT(as_codes, 10 * as_light + 5);
}

// Stripes of black and white one pixel wide are seen through the pixel's shape: the wider the
// mode's pixels, the more of the pattern the eye still resolves, near or far.
TEST(QualityScoreTest, WiderPixelsShowMoreOfAPattern) {
  const auto grey = Picture(64, 64, [](int, int) { return Grey(188); });
  for (const double distance : {kDefaultViewingDistance, kMaxViewingDistance}) {
    const QualityReference reference(*grey, distance);
    const auto columns = [&](int width) {
      return reference.ScoreOf(*Picture(width, 256, [](int x, int) { return Grey(x % 2 * 255); }));
    };
    double previous = 0;
    for (const ScreenMode& mode : {ModeTable[0], ModeTable[1], ModeTable[2], ModeTable[5]}) {
      const double score = columns(mode.width);
      EXPECT_GT(score, previous) << mode.label << " at " << distance;
      previous = score;
    }
    // Mode 0's pixel rows are as far apart as mode 1's columns (from far, both are all but
    // flat: a tenth of a point is a thousandth of black to white).
    const double mode0_rows =
        reference.ScoreOf(*Picture(640, 256, [](int, int y) { return Grey(y % 2 * 255); }));
    EXPECT_NEAR(mode0_rows, columns(320), 0.05 * mode0_rows + 0.1) << distance;
  }
}

}  // namespace
}  // namespace zarbex
