/*
 * Tests the palette search. CandidatePalettes lists subsets of the fixed colours of a given size.
 * FindBestPalette remaps a working picture with each subset and keeps the lowest score against a
 * QualityReference, and RankPalettes orders every subset by that score. Test scenes are built at a
 * mode's width and 256 rows by sampling a pattern on a 320-wide grid. The tests check four things:
 * exact ties go to the earliest candidate, remapping each candidate again reproduces the search's
 * scores exactly, a preset border slot keeps its colour, and the progress callback can halt the
 * search.
 */
#include "convert/search/best_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "convert/conversion/pipeline.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

// Gives the position of colour in FixedColours. A colour not in it yields FixedColours.size(), one
// past the last index, so the order and uniqueness checks below would catch a candidate built from
// outside the fixed set.
int FixedIndex(Colour colour) {
  return static_cast<int>(std::find(FixedColours.begin(), FixedColours.end(), colour) -
                          FixedColours.begin());
}

// The counts are binomial. Choosing 2 of the 8 fixed colours gives 28 sets, 4 of 8 gives 70, and 8
// of 8 gives only the whole set. So the first candidate is the lowest run of indices and the last
// is the highest.
TEST(CandidatePalettesTest, EveryChoiceOnceInAscendingOrder) {
  const struct {
    int count;
    std::size_t candidates;
    std::vector<Colour> first, last;
  } cases[] = {
      {2, 28, {FixedColours[0], FixedColours[1]}, {FixedColours[6], FixedColours[7]}},
      {4, 70,
       {FixedColours[0], FixedColours[1], FixedColours[2], FixedColours[3]},
       {FixedColours[4], FixedColours[5], FixedColours[6], FixedColours[7]}},
      {8, 1, {FixedColours.begin(), FixedColours.end()}, {FixedColours.begin(), FixedColours.end()}},
  };
  for (const auto& c : cases) {
    const auto candidates = CandidatePalettes(c.count);
    ASSERT_EQ(candidates.size(), c.candidates) << c.count;
    EXPECT_EQ(candidates.front(), c.first);
    EXPECT_EQ(candidates.back(), c.last);
    // Each candidate becomes its index vector. That vector must be strictly ascending (sorted,
    // with no adjacent repeat), greater than the one before, and not seen before, so the list
    // holds each subset once in lexicographic order.
    std::set<std::vector<int>> seen;
    std::vector<int> previous;
    for (const auto& colours : candidates) {
      std::vector<int> indices;
      for (const Colour colour : colours) indices.push_back(FixedIndex(colour));
      ASSERT_EQ(static_cast<int>(indices.size()), c.count);
      EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
      EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end());
      // On the first candidate previous is empty, and an empty vector compares less than any
      // non-empty one.
      EXPECT_LT(previous, indices);  // lexicographic order
      EXPECT_TRUE(seen.insert(indices).second);
      previous = indices;
    }
  }
  // A size of zero, or one larger than the fixed colours hold, has no subset and gives an empty
  // list.
  EXPECT_TRUE(CandidatePalettes(0).empty());
  EXPECT_TRUE(CandidatePalettes(9).empty());
}

// A picture at the mode's grid, and its reference.
struct Scene {
  ConversionSettings settings;
  std::unique_ptr<RasterImage> working;
  // The whole working image, which is the area every Scene search covers.
  PixelRect area() const { return {0, 0, working->width(), working->height()}; }
};

// colour_at always sees x on a 320-wide scale, whatever the mode's width: at width 160, pixel 10
// samples x = 20, and at width 640 it samples x = 5. Rows are passed through unscaled.
Scene SceneOf(int mode, int method, Colour (*colour_at)(int x, int y)) {
  Scene scene;
  scene.settings.mode = mode;
  scene.settings.method = method;
  scene.settings.strength = 100;
  const int width = scene.settings.screen_mode().width;
  scene.working = CreateBlankImage(width, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < width; ++x) scene.working->row(y)[x] = colour_at(x * 320 / width, y);
  }
  return scene;
}

// Stripes six units wide on the 320 scale, alternating FixedColours[1] and FixedColours[6].
Colour RedAndCyan(int x, int) { return (x / 6) % 2 ? FixedColours[6] : FixedColours[1]; }
Colour Black(int, int) { return 0; }
// A diagonal blend from dark blue to yellow: no palette is exact.
Colour Blend(int x, int y) {
  // t runs from 0 at the top left to (319 + 255) * 255 / 576 = 254 at the bottom right. Blue
  // therefore falls from 160 to 160 - 159 = 1 as red and green rise.
  const int t = (x + y) * 255 / (320 + 256);
  return MakeColour(t, t, 160 - t * 160 / 255);
}

TEST(BestPaletteTest, KeepsTheColoursOfAPictureMadeOfThem) {
  const struct {
    int mode, method;
  } cases[] = {{0, kDitherNone}, {1, kDitherFloydSteinberg}, {5, kDitherBayer4},
               {0, kDitherOptimised}};
  // Mode 0 searches two-colour candidates and the other modes four, as the expected lists show.
  // The score must be zero within 1e-3 for every method, whether it dithers or not.
  for (const auto [mode, method] : cases) {
    const Scene scene = SceneOf(mode, method, RedAndCyan);
    const BestPalette best = FindBestPalette(*scene.working, scene.area(),
                                             QualityReference(*scene.working), scene.settings);
    ASSERT_TRUE(best.found);
    EXPECT_NEAR(best.score, 0.0, 1e-3);
    // Every palette holding both is exact: the first of them wins.
    const std::vector<Colour> expected =
        mode == 0 ? std::vector<Colour>{FixedColours[1], FixedColours[6]}
                  : std::vector<Colour>{FixedColours[0], FixedColours[1], FixedColours[2],
                                        FixedColours[6]};
    // Among four-colour sets holding indices 1 and 6, the lexicographically first is {0, 1, 2, 6},
    // which is why the expected list fills the lowest free indices.
    EXPECT_EQ(best.colours, expected) << mode << " " << method;
  }
  // All tie on a black picture but those without black: the first candidate wins.
  const Scene black = SceneOf(1, kDitherFloydSteinberg, Black);
  const BestPalette best = FindBestPalette(*black.working, black.area(),
                                           QualityReference(*black.working), black.settings);
  // Ties keep the earlier candidate, so the result is the very first of the 70: indices 0 to 3.
  EXPECT_EQ(best.colours, CandidatePalettes(4).front());
}

// Each candidate is what the remap with it scores: the search keeps the lowest, with no
// candidate left out, and the ranking lists every candidate by its score, the lowest first.
TEST(BestPaletteTest, NoCandidateScoresBetterThanTheChoice) {
  // Both colour matches run with serpentine scan, so the exact-equality checks below cover each
  // distance the remap can use.
  for (const ColourMatch match : {ColourMatch::kClassic, ColourMatch::kPerceptual}) {
    Scene scene = SceneOf(0, kDitherFloydSteinberg, Blend);
    scene.settings.match = match;
    scene.settings.scan = ScanOrder::kSerpentine;
    const QualityReference reference(*scene.working);
    const BestPalette best =
        FindBestPalette(*scene.working, scene.area(), reference, scene.settings);
    ASSERT_TRUE(best.found);
    const std::vector<RankedPalette> ranked =
        RankPalettes(*scene.working, scene.area(), reference, scene.settings);
    // The ranking has one entry per two-colour candidate (28), sorted ascending, and its head is
    // the palette FindBestPalette picked.
    ASSERT_EQ(ranked.size(), CandidatePalettes(2).size());
    EXPECT_EQ(ranked.front().colours, best.colours);
    for (std::size_t k = 1; k < ranked.size(); ++k) {
      EXPECT_LE(ranked[k - 1].score, ranked[k].score) << k;
    }
    // Each candidate is remapped on its own through UsePalette and RemapWorking. Scores are
    // compared for exact equality, so the search must score a candidate by the very same remap,
    // with no shortcut that changes the arithmetic.
    for (const auto& colours : CandidatePalettes(2)) {
      ConversionSettings settings = scene.settings;
      UsePalette(settings, colours);
      const double score = reference.ScoreOf(*RemapWorking(*scene.working, settings));
      EXPECT_GE(score, best.score) << static_cast<int>(match);
      if (colours == best.colours) {
        EXPECT_EQ(score, best.score);
      }
      const auto in_ranking =
          std::find_if(ranked.begin(), ranked.end(),
                       [&](const RankedPalette& r) { return r.colours == colours; });
      ASSERT_NE(in_ranking, ranked.end());
      EXPECT_EQ(in_ranking->score, score);
    }
  }
}

// Fitted inside a border, the picture area is remapped alone, and a candidate holding the
// border's colour keeps it in the border's slot, where the reference shows it.
TEST(BestPaletteTest, TheBorderKeepsItsColourInItsSlot) {
  // A 200 by 400 picture of 20-pixel stripes in FixedColours[1] and FixedColours[3].
  auto picture = CreateBlankImage(200, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 200; ++x) {
      picture->row(y)[x] = (x / 20) % 2 ? FixedColours[1] : FixedColours[3];
    }
  }
  for (const int method : {kDitherFloydSteinberg, kDitherOptimised}) {
    ConversionSettings settings;
    settings.mode = 1;
    settings.method = method;
    settings.strength = 100;
    settings.geometry.fit = Fit::kFit;
    settings.geometry.border = 1;
    settings.palette.Set(1, 1, FixedColours[6]);  // a cyan border, away from its ascending place
    // The search remaps only working_area of the scaled image. The reference, by contrast, comes
    // from the original picture through ScoreReference with the same settings.
    const ScaledPicture scaled = ScalePicture(*picture, settings, false);
    const BestPalette best = FindBestPalette(*scaled.working, scaled.working_area,
                                             *ScoreReference(*picture, settings), settings);
    ASSERT_TRUE(best.found);
    // Slot 1 must still hold the preset colour, even though ascending order would place it later.
    // Both stripe colours must also appear somewhere in the chosen palette.
    EXPECT_EQ(best.colours[1], FixedColours[6]) << method;
    for (const Colour colour : {FixedColours[1], FixedColours[3]}) {
      EXPECT_NE(std::find(best.colours.begin(), best.colours.end(), colour), best.colours.end())
          << method;
    }
  }
}

TEST(BestPaletteTest, ProgressRisesToTheEndAndCanStopTheSearch) {
  const Scene scene = SceneOf(1, kDitherFloydSteinberg, Blend);
  const QualityReference reference(*scene.working);
  std::vector<double> reports;
  // The callback returns true to continue. The fractions it receives must never decrease, must
  // start above zero and must end at most at one.
  const BestPalette whole =
      FindBestPalette(*scene.working, scene.area(), reference, scene.settings,
                      [&](double fraction) {
                        reports.push_back(fraction);
                        return true;
                      });
  EXPECT_TRUE(whole.found);
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GT(reports.front(), 0.0);
  EXPECT_LE(reports.back(), 1.0);
  int calls = 0;
  // Returning false on the third call must end the search at once, with no further calls and no
  // palette found.
  const BestPalette stopped =
      FindBestPalette(*scene.working, scene.area(), reference, scene.settings,
                      [&](double) { return ++calls < 3; });
  EXPECT_FALSE(stopped.found);
  EXPECT_EQ(calls, 3);
  // A code that copies the picture has nothing to choose by.
  ConversionSettings copying = scene.settings;
  copying.method = 2;
  EXPECT_FALSE(FindBestPalette(*scene.working, scene.area(), reference, copying).found);
}

}  // namespace
}  // namespace zarbex
