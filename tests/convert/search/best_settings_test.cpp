#include "convert/search/best_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "convert/conversion/pipeline.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

// A gradient with a soft blob, at mode 2's grid: every method gives something different.
std::unique_ptr<RasterImage> Working() {
  auto image = CreateBlankImage(160, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 160; ++x) {
      const double d = std::hypot(x - 80.0, (y - 128.0) / 1.6) / 80;
      image->row(y)[x] = MakeColour(y, static_cast<int>(200 * std::exp(-d * d)), 255 - x);
    }
  }
  return image;
}

PixelRect Whole(const RasterImage& image) { return {0, 0, image.width(), image.height()}; }

// The choice is reproducible: the settings it gives make the screen it gives, and the score
// it gives is that screen's; no original method does better.
TEST(BestSettingsTest, TheSettingsChosenMakeTheScreenChosen) {
  const auto working = Working();
  ConversionSettings given;
  given.strength = 100;
  const QualityReference reference(*working);
  const BestSettings best = FindBestSettings(*working, Whole(*working), reference, given);
  ASSERT_TRUE(best.screen);
  EXPECT_EQ(best.settings.mode, 2);
  EXPECT_EQ(best.settings.strength, 100);
  const auto again = RemapWorking(*working, best.settings, {}, &reference);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::equal(again->pixels(), again->pixels() + again->pixel_count(),
                         best.screen->pixels()));
  EXPECT_EQ(reference.ScoreOf(*best.screen), best.score);
  for (const int method : {kDitherNone, kDitherSimple, kDitherFloydSteinberg, kDitherSierra24A}) {
    ConversionSettings original = given;
    original.method = method;
    EXPECT_LT(best.score, reference.ScoreOf(*RemapWorking(*working, original))) << method;
  }
}

TEST(BestSettingsTest, AStoppedSearchFindsNothing) {
  const auto working = Working();
  const QualityReference reference(*working);
  int calls = 0;
  const BestSettings best = FindBestSettings(*working, Whole(*working), reference, {},
                                             [&](double) { return ++calls < 2; });
  EXPECT_FALSE(best.screen);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace zarbex
