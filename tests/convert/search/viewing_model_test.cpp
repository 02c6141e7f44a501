#include "convert/search/viewing_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "convert/dither/dither_kernels.h"
#include "convert/search/quality_score.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

std::unique_ptr<RasterImage> Checkerboard(int width, Colour a, Colour b) {
  auto image = CreateBlankImage(width, kCellsDown);
  for (int y = 0; y < kCellsDown; ++y) {
    for (int x = 0; x < width; ++x) image->row(y)[x] = (x + y) % 2 == 0 ? a : b;
  }
  return image;
}

// The largest OKLab lightness difference between two cells of the middle of the display as
// seen, away from the edges: 0 for a flat grey.
double SeenLightnessRange(const RasterImage& image, const ViewingModel& model) {
  const DisplayCells seen = model.Perceive(ToDisplayCells(image));
  float lowest = 1, highest = 0;
  for (int y = 100; y < 156; ++y) {
    for (int x = 200; x < 440; ++x) {
      const float l = ToOkLab(seen.at(y * kCellsAcross + x)).l;
      lowest = std::min(lowest, l);
      highest = std::max(highest, l);
    }
  }
  return highest - lowest;
}

// About the smallest lightness difference that shows: CIELAB's just-noticeable difference of
// about 2 on its scale of 100 (Mahy, Van Eycken and Oosterlinck 1994: 2.3), OKLab's lightness
// running 0 to 1 alike.
constexpr double kJustNoticeable = 0.02;

// Black and white in the finest pattern a mode has: from across a room it is grey, close to a
// monitor it is a texture, in every mode.
TEST(ViewingModelTest, AModesCheckerboardIsFlatFarAndATextureNear) {
  const ViewingModel far(kMaxViewingDistance), near(kMinViewingDistance);
  for (const ScreenMode& mode : ModeTable) {
    const auto checks = Checkerboard(mode.width, MakeColour(0, 0, 0), MakeColour(255, 255, 255));
    EXPECT_LT(SeenLightnessRange(*checks, far), kJustNoticeable) << mode.label;
    EXPECT_GT(SeenLightnessRange(*checks, near), 5 * kJustNoticeable) << mode.label;
  }
}

// A grating of luminance across, sinusoidal at f cycles a degree, seen from the distance: the
// share of its contrast that is left.
double ContrastLeft(double cycles_a_degree, double distance) {
  const ViewingModel model(distance);
  const double units_a_cycle = 60 * ViewingModel::UnitsPerArcminute(distance) / cycles_a_degree;
  DisplayCells cells;
  for (std::vector<float>* plane : {&cells.r, &cells.g, &cells.b}) plane->resize(kCellCount);
  for (int c = 0; c < kCellCount; ++c) {
    const double x = c % kCellsAcross + 0.5;
    const float light = static_cast<float>(0.5 + 0.5 * std::sin(2 * std::numbers::pi * x / units_a_cycle));
    cells.r[c] = cells.g[c] = cells.b[c] = light;
  }
  const DisplayCells seen = model.Perceive(cells);
  float lowest = 1, highest = 0;
  for (int x = 200; x < 440; ++x) {
    lowest = std::min(lowest, seen.g[128 * kCellsAcross + x]);
    highest = std::max(highest, seen.g[128 * kCellsAcross + x]);
  }
  return (highest - lowest) / (highest + lowest);
}

// Published measurements the model must reproduce, at any distance: a full-contrast grating
// with bars of one arcminute (30 cycles a degree, the acuity of 20/20 vision) is at threshold
// for an eye whose peak contrast sensitivity is about 200, so about 1/200 of its contrast is
// left; at 10 cycles a degree about a fifth is, as Nasanen's sensitivity to halftone textures
// keeps, more than S-CIELAB's luminance filter (a tenth) and far less than a single Gaussian
// of the acuity's arcminute (three fifths). (The display can show 30 cycles a degree only from
// far enough: its finest pattern is 2 units.)
TEST(ViewingModelTest, GratingsKeepTheContrastTheEyeResolves) {
  for (const double distance : {10.0, 12.0}) {
    const double acuity = ContrastLeft(30, distance);
    EXPECT_GT(acuity, 1.0 / 600) << distance;
    EXPECT_LT(acuity, 1.0 / 70) << distance;
  }
  for (const double distance : {3.5, 7.0, 12.0}) {
    EXPECT_GT(ContrastLeft(10, distance), 0.15) << distance;
    EXPECT_LT(ContrastLeft(10, distance), 0.35) << distance;
  }
}

// Half white's light two ways in mode 2: black and white, or red and cyan, each in a
// checkerboard, the same mean colour. The second is quieter in lightness, and the eye, which
// resolves lightness more finely than colour, sees less of it: the score prefers it wherever
// either shows, and from across a room both are all but perfect.
TEST(ViewingModelTest, TheScorePrefersTheQuieterOfTwoEqualMeans) {
  auto grey = CreateBlankImage(160, 256);
  std::fill(grey->pixels(), grey->pixels() + grey->pixel_count(), MakeColour(188, 188, 188));
  const auto noisy = Checkerboard(160, MakeColour(0, 0, 0), MakeColour(255, 255, 255));
  const auto quiet = Checkerboard(160, MakeColour(255, 0, 0), MakeColour(0, 255, 255));
  for (const double distance : {1.5, 3.5, 7.0}) {
    const QualityReference reference(*grey, distance);
    EXPECT_LT(reference.ScoreOf(*quiet), 0.8 * reference.ScoreOf(*noisy)) << distance;
  }
  const QualityReference far(*grey, kMaxViewingDistance);
  EXPECT_LT(far.ScoreOf(*quiet), 1.0);
  EXPECT_LT(far.ScoreOf(*noisy), 1.0);
}

// A flat tan: error diffusion matches its mean with black, red, yellow and white pixels, the
// nearest single colour misses it but is calm. From afar the mix is the better likeness; close
// up the two are about as far from it.
TEST(ViewingModelTest, FromAfarAMatchedMeanBeatsACalmMiss) {
  const Colour tan = MakeColour(200, 160, 110);
  auto flat = CreateBlankImage(160, 256);
  std::fill(flat->pixels(), flat->pixels() + flat->pixel_count(), tan);
  const PaletteTable palette = DefaultPaletteTable();
  const auto noisy = RemapImage(*flat, 2, kDitherFloydSteinberg, 100, palette);
  const auto quiet = RemapImage(*flat, 2, kDitherNone, 0, palette,
                                RemapOptions({}, ColourDistance(ColourMatch::kPerceptual)));
  const QualityReference far(*flat, kMaxViewingDistance), near(*flat, kMinViewingDistance);
  EXPECT_LT(far.ScoreOf(*noisy), 0.7 * far.ScoreOf(*quiet));
  EXPECT_GT(near.ScoreOf(*noisy), 0.8 * near.ScoreOf(*quiet));
}

TEST(ViewingModelTest, DistancesOutsideTheRangeTakeTheNearerEnd) {
  EXPECT_EQ(ViewingModel(0.2).distance(), kMinViewingDistance);
  EXPECT_EQ(ViewingModel(std::nan("")).distance(), kMinViewingDistance);
  EXPECT_EQ(ViewingModel(100).distance(), kMaxViewingDistance);
  EXPECT_EQ(ViewingModel().distance(), kDefaultViewingDistance);
}

}  // namespace
}  // namespace zarbex
