#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/search/best_palette.h"
#include "convert/search/best_settings.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

// A gradient with a soft blob and a border, at mode 8's grid: small enough for every search to
// run three times, with a border so the area rule is in play.
std::unique_ptr<RasterImage> Working() {
  auto image = CreateBlankImage(80, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 80; ++x) {
      const double d = std::hypot(x - 40.0, (y - 128.0) / 3.2) / 40;
      image->row(y)[x] = MakeColour(y, static_cast<int>(200 * std::exp(-d * d)), 255 - 3 * x);
    }
  }
  return image;
}

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

// What each search gives, for comparing runs.
struct Outcome {
  std::vector<Colour> optimised;
  std::vector<Colour> palette;
  double palette_score = 0;
  int best_method = 0;
  int best_strength = 0;
  std::vector<Colour> best_screen;
  double best_score = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome RunSearches(int threads) {
  const auto working = Working();
  const PixelRect area{0, 8, 80, 240};
  const QualityReference reference(*working);
  ConversionSettings settings;
  settings.mode = 8;
  settings.method = kDitherOptimised;
  settings.strength = 80;
  Outcome outcome;
  const auto optimised = RemapWorking(*working, area, settings, {}, &reference, threads);
  if (optimised) outcome.optimised = Pixels(*optimised);
  const BestPalette palette = FindBestPalette(*working, area, reference, settings, {}, threads);
  outcome.palette = palette.colours;
  outcome.palette_score = palette.score;
  settings.method = kDitherNone;
  const BestSettings best =
      FindBestSettings(*working, area, reference, settings, {.threads = threads});
  outcome.best_method = best.settings.method;
  outcome.best_strength = best.settings.strength;
  if (best.screen) outcome.best_screen = Pixels(*best.screen);
  outcome.best_score = best.score;
  return outcome;
}

// The searches share their work among threads; how many is the caller's to say, and the
// results do not depend on it, to the last bit of the scores.
TEST(SearchThreadsTest, OneTwoOrThreeThreadsGiveTheSameResults) {
  const Outcome one = RunSearches(1);
  ASSERT_FALSE(one.optimised.empty());
  ASSERT_FALSE(one.palette.empty());
  ASSERT_FALSE(one.best_screen.empty());
  for (const int threads : {2, 3}) {
    SCOPED_TRACE(threads);
    const Outcome many = RunSearches(threads);
    EXPECT_EQ(many.optimised, one.optimised);
    EXPECT_EQ(many.palette, one.palette);
    EXPECT_EQ(many.palette_score, one.palette_score);
    EXPECT_EQ(many.best_method, one.best_method);
    EXPECT_EQ(many.best_strength, one.best_strength);
    EXPECT_EQ(many.best_screen, one.best_screen);
    EXPECT_EQ(many.best_score, one.best_score);
  }
}

}  // namespace
}  // namespace zarbex
