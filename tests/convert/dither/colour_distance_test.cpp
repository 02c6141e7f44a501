#include "convert/dither/colour_distance.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

TEST(ColourDistanceTest, ClassicIsTheSquaredRgbDistance) {
  const ColourDistance classic;
  EXPECT_EQ(classic(MakeColour(10, 20, 30), MakeColour(13, 16, 30)), 25.0);
  EXPECT_EQ(classic(MakeColour(0, 0, 0), MakeColour(255, 255, 255)), 195075.0);
  // The lowest index wins ties.
  const Colour candidates[] = {MakeColour(80, 0, 0), MakeColour(100, 0, 0)};
  EXPECT_EQ(classic.Nearest(MakeColour(90, 0, 0), candidates), 0);
  EXPECT_EQ(classic.Nearest(MakeColour(91, 0, 0), candidates), 1);
  EXPECT_EQ(classic.Nearest(MakeColour(91, 0, 0), {}), -1);
}

// Dark saturated colours are nearer black by their channel values but look like their hue.
TEST(ColourDistanceTest, PerceptualMatchingFollowsTheEyeWhereClassicDoesNot) {
  const ColourDistance perceptual(ColourMatch::kPerceptual);
  struct Case {
    Colour colour;
    int classic, perceptual;  // indices into FixedColours
  };
  const Case cases[] = {
      {MakeColour(0, 0, 100), 0, 4},      // dark blue: black, blue
      {MakeColour(110, 0, 0), 0, 1},      // dark red: black, red
      {MakeColour(200, 200, 0), 3, 3},    // both: yellow
      {MakeColour(250, 250, 250), 7, 7},  // both: white
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestFixedColour(c.colour), c.classic) << c.colour;
    EXPECT_EQ(NearestFixedColour(c.colour, perceptual), c.perceptual) << c.colour;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(NearestFixedColour(FixedColours[k], perceptual), k);
}

}  // namespace
}  // namespace zarbex
