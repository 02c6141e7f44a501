/*
 * Checks that three 8-bit channels pack into one Colour with red in the low byte and blue in the
 * high byte, unpack again, and that InvalidColour reads as white.
 */
#include "imaging/colour.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

TEST(ColourTest, PacksRedInTheLowByte) {
  EXPECT_EQ(MakeColour(255, 0, 0), 0x0000FFu);
  EXPECT_EQ(MakeColour(0, 255, 0), 0x00FF00u);
  EXPECT_EQ(MakeColour(0, 0, 255), 0xFF0000u);
  EXPECT_EQ(MakeColour(255, 255, 255), 0xFFFFFFu);
}

TEST(ColourTest, UnpacksChannels) {
  // Each byte of 0x123456 differs, so a swapped channel would show.
  EXPECT_EQ(RedOf(0x123456), 0x56);
  EXPECT_EQ(GreenOf(0x123456), 0x34);
  EXPECT_EQ(BlueOf(0x123456), 0x12);
}

TEST(ColourTest, InvalidColourReadsAsWhite) {
  EXPECT_EQ(RedOf(InvalidColour), 255);
  EXPECT_EQ(GreenOf(InvalidColour), 255);
  EXPECT_EQ(BlueOf(InvalidColour), 255);
}

}  // namespace
}  // namespace zarbex
