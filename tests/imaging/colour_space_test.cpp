/*
 * Checks the conversion between 8-bit channel values and linear light, and from packed colours to
 * OkLab coordinates.
 */
#include "imaging/colour_space.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

TEST(ColourSpaceTest, LinearLightRoundTripsEveryChannelValue) {
  EXPECT_FLOAT_EQ(LinearOf(0), 0.0f);
  EXPECT_FLOAT_EQ(LinearOf(255), 1.0f);
  EXPECT_NEAR(LinearOf(128), 0.2158605f, 1e-6);  // mid grey is about a fifth of white's light
  // Encoding the linear value of each of the 256 channel values must give the same value back; a
  // failure prints that value.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(EncodedOf(LinearOf(v)), v) << v;
  // Linear values below 0 or above 1 clamp to the ends of the channel range.
  EXPECT_EQ(EncodedOf(-0.5f), 0);
  EXPECT_EQ(EncodedOf(1.5f), 255);
}

TEST(ColourSpaceTest, OkLabPutsWhiteAtOneAndGreysOnTheNeutralAxis) {
  const OkLab white = ToOkLab(MakeColour(255, 255, 255));
  EXPECT_NEAR(white.l, 1.0f, 1e-4);
  // Dark, mid and full greys must all sit on the neutral axis.
  for (int v : {0, 60, 128, 200, 255}) {
    const OkLab grey = ToOkLab(MakeColour(v, v, v));
    EXPECT_NEAR(grey.a, 0.0f, 1e-4) << v;
    EXPECT_NEAR(grey.b, 0.0f, 1e-4) << v;
  }
  // Published reference values for the primaries.
  const OkLab red = ToOkLab(MakeColour(255, 0, 0));
  EXPECT_NEAR(red.l, 0.6279554f, 1e-4);
  EXPECT_NEAR(red.a, 0.2248631f, 1e-4);
  EXPECT_NEAR(red.b, 0.1258463f, 1e-4);
  const OkLab blue = ToOkLab(MakeColour(0, 0, 255));
  EXPECT_NEAR(blue.l, 0.4520137f, 1e-4);
  EXPECT_NEAR(blue.b, -0.3115281f, 1e-4);
}

}  // namespace
}  // namespace zarbex
