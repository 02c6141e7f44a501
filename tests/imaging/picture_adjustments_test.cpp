#include "imaging/picture_adjustments.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarbex {
namespace {

Colour Grey(int level) { return MakeColour(level, level, level); }

// One row of the given colours.
std::unique_ptr<RasterImage> RowOf(const std::vector<Colour>& colours) {
  auto image = CreateBlankImage(static_cast<int>(colours.size()), 1);
  std::copy(colours.begin(), colours.end(), image->row(0));
  return image;
}

std::vector<Colour> Adjusted(const std::vector<Colour>& colours, const Adjustments& adjustments,
                             const Levels& levels = {}) {
  auto image = RowOf(colours);
  AdjustImage(*image, {0, 0, image->width(), 1}, adjustments, levels);
  return {image->row(0), image->row(0) + image->width()};
}

// Every colour there is, a few times over in different orders.
std::unique_ptr<RasterImage> EveryColour() {
  auto image = CreateBlankImage(4096, 4096);
  for (int k = 0; k < 4096 * 4096; ++k) image->pixels()[k] = static_cast<Colour>(k);
  return image;
}

TEST(PictureAdjustmentsTest, NeutralValuesChangeNothing) {
  auto image = EveryColour();
  AdjustImage(*image, {0, 0, 4096, 4096}, Adjustments{}, Levels{40, 200});
  for (int k = 0; k < 4096 * 4096; ++k) ASSERT_EQ(image->pixels()[k], static_cast<Colour>(k));
  // A normalisation of levels already at black and white changes nothing either.
  Adjustments normalize;
  normalize.normalize = true;
  AdjustImage(*image, {0, 0, 4096, 4096}, normalize, Levels{0, 255});
  for (int k = 0; k < 4096 * 4096; ++k) ASSERT_EQ(image->pixels()[k], static_cast<Colour>(k));
}

TEST(PictureAdjustmentsTest, GammaBendsAGreyRamp) {
  const std::vector<Colour> ramp = {Grey(0),   Grey(1),   Grey(32),  Grey(64),
                                    Grey(128), Grey(192), Grey(254), Grey(255)};
  // 255 * (v / 255) ^ (1 / gamma), rounded: black and white stay, the middle moves.
  const struct {
    double gamma;
    std::vector<int> levels;
  } cases[] = {
      {2.0, {0, 16, 90, 128, 181, 221, 254, 255}}, {0.5, {0, 0, 4, 16, 64, 145, 253, 255}},
      {0.2, {0, 0, 0, 0, 8, 62, 250, 255}},        {5.0, {0, 84, 168, 193, 222, 241, 255, 255}},
  };
  for (const auto& c : cases) {
    Adjustments adjustments;
    adjustments.gamma = c.gamma;
    std::vector<Colour> expected;
    for (int level : c.levels) expected.push_back(Grey(level));
    EXPECT_EQ(Adjusted(ramp, adjustments), expected) << "gamma " << c.gamma;
  }
}

TEST(PictureAdjustmentsTest, SaturationMovesColoursToAndFromTheirLuma) {
  const std::vector<Colour> colours = {MakeColour(200, 100, 50), MakeColour(255, 0, 0),
                                       MakeColour(0, 255, 0),    MakeColour(0, 0, 255),
                                       MakeColour(100, 150, 200), Grey(77)};
  Adjustments grey;
  grey.saturation = -100;
  const std::vector<Colour> lumas = Adjusted(colours, grey);
  for (std::size_t k = 0; k < colours.size(); ++k) {
    EXPECT_EQ(lumas[k], Grey(LumaOf(colours[k]))) << k;
  }
  // 0.299 r + 0.587 g + 0.114 b, rounded.
  EXPECT_EQ(lumas[0], Grey(124));
  EXPECT_EQ(lumas[1], Grey(76));
  EXPECT_EQ(lumas[2], Grey(150));
  EXPECT_EQ(lumas[3], Grey(29));

  // Half way to the luma of 140.75, and twice as far from it (held to 0..255); greys stay.
  Adjustments half, double_;
  half.saturation = -50;
  double_.saturation = 100;
  EXPECT_EQ(Adjusted({MakeColour(100, 150, 200), Grey(77)}, half),
            (std::vector<Colour>{MakeColour(120, 145, 170), Grey(77)}));
  EXPECT_EQ(Adjusted({MakeColour(100, 150, 200), Grey(77)}, double_),
            (std::vector<Colour>{MakeColour(59, 159, 255), Grey(77)}));
}

TEST(PictureAdjustmentsTest, BrightnessAndContrastOnKnownLevels) {
  const std::vector<Colour> levels = {Grey(0), Grey(100), Grey(127), Grey(128), Grey(255)};
  const struct {
    int brightness, contrast;
    std::vector<int> expected;
  } cases[] = {
      {100, 0, {255, 255, 255, 255, 255}},   // white
      {-100, 0, {0, 0, 0, 0, 0}},            // black
      {20, 0, {51, 151, 178, 179, 255}},     // a fifth of the range up
      {-20, 0, {0, 49, 76, 77, 204}},
      {0, -100, {128, 128, 128, 128, 128}},  // flat mid grey
      {0, -50, {75, 116, 127, 128, 180}},    // the slope tan(pi/8)
      {0, 100, {0, 0, 0, 255, 255}},         // split at the middle
      {0, 50, {0, 61, 126, 129, 255}},       // the slope tan(3 pi/8)
      {20, -100, {128, 128, 128, 128, 128}},  // contrast after brightness
  };
  for (const auto& c : cases) {
    Adjustments adjustments;
    adjustments.brightness = c.brightness;
    adjustments.contrast = c.contrast;
    std::vector<Colour> expected;
    for (int level : c.expected) expected.push_back(Grey(level));
    EXPECT_EQ(Adjusted(levels, adjustments), expected)
        << "brightness " << c.brightness << " contrast " << c.contrast;
  }
}

TEST(PictureAdjustmentsTest, NormalizeStretchesTheMeasuredLevelsToBlackAndWhite) {
  // 1000 pixels: greys 50 to 199 and, beyond them, a few outliers.
  std::vector<Colour> pixels;
  for (int k = 0; k < 990; ++k) pixels.push_back(Grey(50 + k % 150));
  for (int k = 0; k < 5; ++k) pixels.push_back(Grey(0));    // 0.5%: left out
  for (int k = 0; k < 5; ++k) pixels.push_back(Grey(255));  // 0.5%: left out
  const auto image = RowOf(pixels);
  const Levels levels = MeasureLevels(*image, {0, 0, 1000, 1});
  EXPECT_EQ(levels, (Levels{50, 199}));
  // One more outlier and the darkest 0.5% reaches it.
  auto darker = RowOf(pixels);
  darker->row(0)[0] = Grey(0);
  EXPECT_EQ(MeasureLevels(*darker, {0, 0, 1000, 1}).dark, 0);
  // Only the region is measured.
  EXPECT_EQ(MeasureLevels(*image, {990, 0, 5, 1}), (Levels{0, 0}));

  Adjustments normalize;
  normalize.normalize = true;
  EXPECT_EQ(Adjusted({Grey(50), Grey(199), Grey(124), Grey(10), MakeColour(60, 100, 250)},
                     normalize, levels),
            (std::vector<Colour>{Grey(0), Grey(255), Grey(127), Grey(0),
                                 MakeColour(17, 86, 255)}));
  // A flat picture has nothing to stretch.
  EXPECT_EQ(Adjusted({Grey(90)}, normalize, Levels{90, 90}), (std::vector<Colour>{Grey(90)}));
}

TEST(PictureAdjustmentsTest, OnlyTheAreaChanges) {
  auto image = CreateBlankImage(5, 4);
  for (int k = 0; k < 20; ++k) image->pixels()[k] = Grey(100);
  Adjustments adjustments;
  adjustments.brightness = 50;
  AdjustImage(*image, {1, 2, 3, 1}, adjustments);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inside = y == 2 && x >= 1 && x <= 3;
      EXPECT_EQ(image->row(y)[x], inside ? Grey(228) : Grey(100)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zarbex
