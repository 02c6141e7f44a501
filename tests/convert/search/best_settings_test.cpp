#include "convert/search/best_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// it gives is that screen's; no original method does better. A strength given is kept.
TEST(BestSettingsTest, TheSettingsChosenMakeTheScreenChosen) {
  const auto working = Working();
  ConversionSettings given;
  given.strength = 90;
  const QualityReference reference(*working);
  const BestSettings best = FindBestSettings(*working, Whole(*working), reference, given,
                                             {.choose_strength = false});
  ASSERT_TRUE(best.screen);
  EXPECT_EQ(best.settings.mode, 2);
  EXPECT_EQ(best.settings.strength, 90);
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
                                             {.progress = [&](double) { return ++calls < 2; }});
  EXPECT_FALSE(best.screen);
  EXPECT_EQ(calls, 2);
}

// The same choice and screen on one thread as on several, at either end of the distances.
TEST(BestSettingsTest, TheChoiceIsTheSameForAnyNumberOfThreads) {
  const auto working = Working();
  for (const double distance : {kMinViewingDistance, kMaxViewingDistance}) {
    ConversionSettings given;
    given.mode = 2;
    given.viewing_distance = distance;
    const QualityReference reference(*working, distance);
    const BestSettings one =
        FindBestSettings(*working, Whole(*working), reference, given, {.threads = 1});
    ASSERT_TRUE(one.screen);
    for (const int threads : {2, 3}) {
      const BestSettings many =
          FindBestSettings(*working, Whole(*working), reference, given, {.threads = threads});
      ASSERT_TRUE(many.screen);
      EXPECT_EQ(many.settings.method, one.settings.method) << threads << " at " << distance;
      EXPECT_EQ(many.settings.strength, one.settings.strength) << threads << " at " << distance;
      EXPECT_EQ(many.settings.palette_row(), one.settings.palette_row()) << threads;
      EXPECT_EQ(many.score, one.score) << threads << " at " << distance;
      EXPECT_TRUE(std::equal(many.screen->pixels(), many.screen->pixels() + many.screen->pixel_count(),
                             one.screen->pixels()));
    }
  }
}

// Close up, the choice is calmer than from across a room: neighbouring pixels differ less in
// lightness, while the mean colour stays as near. Not much calmer on this gradient: it needs a
// texture everywhere, and a flat posterised one would miss its colours.
TEST(BestSettingsTest, NearerViewersGetQuieterScreens) {
  const auto working = Working();
  const auto roughness = [](const RasterImage& screen) {
    double sum = 0;
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 1; x < screen.width(); ++x) {
        sum += std::abs(ToOkLab(screen.row(y)[x]).l - ToOkLab(screen.row(y)[x - 1]).l);
      }
    }
    return sum / screen.pixel_count();
  };
  double rough[2];
  for (int k = 0; k < 2; ++k) {
    ConversionSettings given;
    given.viewing_distance = k == 0 ? kMinViewingDistance : kMaxViewingDistance;
    const QualityReference reference(*working, given.viewing_distance);
    const BestSettings best = FindBestSettings(*working, Whole(*working), reference, given);
    ASSERT_TRUE(best.screen);
    rough[k] = roughness(*best.screen);
  }
  EXPECT_LT(rough[0], 0.95 * rough[1]);
}

}  // namespace
}  // namespace zarbex
