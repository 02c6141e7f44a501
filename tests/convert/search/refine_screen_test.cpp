/*
 * Tests RefineScreen, which changes a remapped screen in place toward a source picture, using only
 * the given slot colours. It reports whether it ran, a change count, the number of passes and
 * whether progress stopped it. Each screen starts from a Floyd-Steinberg diffusion of a smoothly
 * scaled copy, while refinement and scoring use the unscaled picture. The tests check improvement
 * in every bitmap mode, identical results across thread counts, no loss from an already good
 * start, the progress sequence and early stop, an exact screen left alone, and arguments that
 * leave the screen untouched.
 */
#include "convert/search/refine_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/machine/screen_mode.h"
#include "convert/search/quality_score.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

// Soft shapes, gradients and a sharp edge in every channel.
std::unique_ptr<RasterImage> PhotoLike(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      // Pixels past u + v = 1.2 gain 60 green, which gives the picture a sharp edge.
      const int edge = u + v > 1.2 ? 60 : 0;
      image->row(y)[x] = MakeColour(static_cast<int>(127.5 + 127 * std::sin(5 * u + 2 * v)),
                                    static_cast<int>(190 * v * (1 - 0.4 * u)) + edge,
                                    static_cast<int>(127.5 + 127 * std::cos(7 * u * v + 1)));
    }
  }
  return image;
}

std::span<const Colour> SlotsOf(const PaletteTable& palette, int mode) {
  return {palette.RowOf(mode).data(), static_cast<std::size_t>(FindScreenMode(mode)->colours)};
}

// The screen Floyd-Steinberg makes of the picture, as the search starts from it.
std::unique_ptr<RasterImage> Diffused(const RasterImage& picture, int mode,
                                      const PaletteTable& palette) {
  // A working copy at the mode's width and 256 rows, diffused at full strength. Refinement is
  // later given the unscaled picture, not this copy.
  const auto working = ScaledCopy(picture, FindScreenMode(mode)->width, 256, Smooth);
  return RemapImage(*working, mode, kDitherFloydSteinberg, 100, palette);
}

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

TEST(RefineScreenTest, EveryModeComesOutNearerAndSettles) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto picture = PhotoLike(400, 300);
  const QualityReference reference(*picture);
  for (const ScreenMode& mode : BitmapModeTable) {
    const auto screen = Diffused(*picture, mode.number, palette);
    const double before = reference.ScoreOf(*screen);
    const RefineOutcome outcome =
        RefineScreen(*picture, *screen, SlotsOf(palette, mode.number), mode.number);
    ASSERT_TRUE(outcome.refined) << mode.label;
    EXPECT_GT(outcome.changes, 0) << mode.label;
    EXPECT_FALSE(outcome.stopped);
    // Refinement must cut the score by more than 5 percent and leave only slot colours in the
    // screen.
    EXPECT_LT(reference.ScoreOf(*screen), 0.95 * before) << mode.label;
    const auto slots = SlotsOf(palette, mode.number);
    for (const Colour p : Pixels(*screen)) {
      ASSERT_NE(std::find(slots.begin(), slots.end(), p), slots.end()) << mode.label;
    }
    // Started again from its own result, it never gives back a screen farther from the picture.
    const double refined = reference.ScoreOf(*screen);
    // A second run on its own output may change nothing, but it must not raise the score.
    RefineScreen(*picture, *screen, SlotsOf(palette, mode.number), mode.number);
    EXPECT_LE(reference.ScoreOf(*screen), refined) << mode.label;
  }
}

TEST(RefineScreenTest, TheScreenIsTheSameForAnyNumberOfThreads) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto picture = PhotoLike(200, 160);
  for (const int mode : {1, 8}) {
    std::vector<Colour> first;
    for (const int threads : {1, 2, 3}) {
      // Each thread count starts from a freshly diffused screen, so any difference can only come
      // from refinement. The first run's pixels become the reference for the rest.
      const auto screen = Diffused(*picture, mode, palette);
      RefineProgress progress;
      progress.threads = threads;
      RefineScreen(*picture, *screen, SlotsOf(palette, mode), mode, progress);
      if (first.empty()) first = Pixels(*screen);
      EXPECT_EQ(Pixels(*screen), first) << "mode " << mode << ", " << threads << " threads";
    }
  }
}

// Started from a screen the search's error cannot improve on by the score's measure (the best
// a linear-light diffusion gives a two-colour mode), it gives back nothing farther.
TEST(RefineScreenTest, NeverFartherThanWhereItStarted) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto picture = PhotoLike(400, 300);
  const QualityReference reference(*picture);
  for (const int mode : {0, 4, 5}) {
    const auto working = ScaledCopy(*picture, FindScreenMode(mode)->width, 256, Smooth);
    // Sierra24A with serpentine scan and perceptual match gives the start. Refinement may leave
    // that start as it is but must not worsen it.
    const RemapOptions linear_light{ScanOrder::kSerpentine, ColourDistance(ColourMatch::kPerceptual)};
    const auto screen = RemapImage(*working, mode, kDitherSierra24A, 100, palette, linear_light);
    const double before = reference.ScoreOf(*screen);
    RefineScreen(*picture, *screen, SlotsOf(palette, mode), mode);
    EXPECT_LE(reference.ScoreOf(*screen), before) << "mode " << mode;
  }
}

TEST(RefineScreenTest, ProgressOnlyGrowsAndCanStopTheSearch) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto picture = PhotoLike(160, 256);
  std::vector<double> fractions;
  const auto screen = Diffused(*picture, 2, palette);
  RefineProgress progress;
  progress.report = [&](double fraction) {
    fractions.push_back(fraction);
    return true;
  };
  const RefineOutcome outcome = RefineScreen(*picture, *screen, SlotsOf(palette, 2), 2, progress);
  ASSERT_GE(fractions.size(), 3u);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_GT(fractions.front(), 0.0);
  EXPECT_EQ(fractions.back(), 1.0);
  // Two reports per pass plus one final report at 1.0, so three passes would give 7 fractions.
  EXPECT_EQ(fractions.size(), static_cast<std::size_t>(2 * outcome.passes + 1));

  // Stopped at the first report, half a pass in: what was done is kept, and it is a screen.
  const auto stopped = Diffused(*picture, 2, palette);
  const auto start = Pixels(*stopped);
  int reports = 0;
  // Returns false on the very first report, so reports ends at 1.
  progress.report = [&](double) { return ++reports > 1; };
  const RefineOutcome early = RefineScreen(*picture, *stopped, SlotsOf(palette, 2), 2, progress);
  EXPECT_TRUE(early.stopped);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(early.passes, 1);
  // The stopped screen differs from its start and already scores better than a fresh diffusion, so
  // the work of the half pass is kept.
  EXPECT_NE(Pixels(*stopped), start);
  EXPECT_LT(QualityScore(*picture, *stopped), QualityScore(*picture, *Diffused(*picture, 2, palette)));
}

// A picture that a screen shows exactly leaves nothing to improve; a pixel of no slot's colour
// first takes its nearest slot.
TEST(RefineScreenTest, AScreenThatIsThePictureStaysAsItIs) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto slots = SlotsOf(palette, 1);
  auto picture = CreateBlankImage(320, 256);
  for (int y = 0; y < 256; ++y) {
    // Slot 3 goes where (x / 7 + y / 5) % 4 is 0, and slot (x * y) % 3 everywhere else. At (10,
    // 10) the sum is 1 + 2 = 3, so that pixel takes slot 100 % 3 = 1.
    for (int x = 0; x < 320; ++x) picture->row(y)[x] = slots[(x / 7 + y / 5) % 4 == 0 ? 3 : (x * y) % 3];
  }
  auto screen = CloneImage(*picture);
  ASSERT_EQ(picture->row(10)[10], FixedColours[1]);
  screen->row(10)[10] = MakeColour(250, 10, 5);  // nearest to red, which the picture has there
  const RefineOutcome outcome = RefineScreen(*picture, *screen, slots, 1);
  // Snapping the stray pixel back to its slot is not counted among the changes, and the result
  // equals the picture exactly.
  EXPECT_EQ(outcome.changes, 0);
  EXPECT_EQ(Pixels(*screen), Pixels(*picture));
}

TEST(RefineScreenTest, ArgumentsThatDoNotFitLeaveTheScreenAlone) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto picture = PhotoLike(64, 64);
  struct Case {
    const char* what;
    int width, mode;
    std::span<const Colour> slots;
  };
  // Each case breaks one requirement: a screen width that is not the mode's, a mode with no
  // screen, or an empty slot list.
  const Case cases[] = {
      {"a width that is not the mode's", 320, 2, SlotsOf(palette, 2)},
      {"a mode without a screen", 160, 3, SlotsOf(palette, 2)},
      {"no slots", 160, 2, {}},
  };
  for (const Case& c : cases) {
    const auto screen = CreateBlankImage(c.width, 256);
    // One marked pixel makes any write to the screen show up in the comparison.
    screen->row(3)[4] = FixedColours[6];
    const auto before = Pixels(*screen);
    EXPECT_FALSE(RefineScreen(*picture, *screen, c.slots, c.mode).refined) << c.what;
    EXPECT_EQ(Pixels(*screen), before) << c.what;
  }
}

}  // namespace
}  // namespace zarbex
