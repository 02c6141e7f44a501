/*
 * Checks the screen mode table, the per-mode palette table and the message for an invalid mode.
 * FindScreenMode returns a pointer into ModeTable, or null for numbers with no entry. Mode 7 is
 * the last entry and is teletext, while BitmapModeTable holds the bitmap modes. PaletteTable keeps
 * one row of colours per mode, and ResetPalette rewrites only that mode's own slots, leaving modes
 * without a row untouched.
 */
#include "convert/machine/screen_mode.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

constexpr Colour kBlack = 0x000000, kRed = 0x0000FF, kYellow = 0x00FFFF, kBlue = 0xFF0000,
                 kWhite = 0xFFFFFF;

TEST(ScreenModeTest, FindScreenModeLooksUpByNumber) {
  const ScreenMode* four = FindScreenMode(4);
  ASSERT_NE(four, nullptr);
  // Mode 3 has no entry, so mode 4 is the fourth element; the result points into the table, not at
  // a copy.
  EXPECT_EQ(four, &ModeTable[3]);
  EXPECT_EQ(four->width, 320);
  EXPECT_EQ(four->colours, 2);
  const ScreenMode* eight = FindScreenMode(8);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->width, 80);
  EXPECT_EQ(eight->colours, 8);
  for (int missing : {3, 6, 9, -1}) EXPECT_EQ(FindScreenMode(missing), nullptr) << missing;
}

TEST(ScreenModeTest, ModeSevenIsTeletextAfterTheGraphicsModes) {
  const ScreenMode* seven = FindScreenMode(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven, &ModeTable.back());
  EXPECT_STREQ(seven->label, "Mode 7");
  EXPECT_EQ(seven->kind, ScreenKind::kTeletext);
  EXPECT_EQ(seven->load_address, 0x7C00u);
  EXPECT_EQ(seven->screen_length, 1000u);
  EXPECT_EQ(seven->basic_mode, 7);
  EXPECT_EQ(seven->video_control, 0);
  // 40 x 25 cells, converted at 320 x 250 over 500 of the display's 512 lines.
  EXPECT_EQ(seven->width * seven->height, 1000);
  EXPECT_EQ(seven->area_lines, 500);
  // Each teletext grid row covers two display lines, just as the bitmap modes' 256 rows cover 512.
  EXPECT_EQ(seven->grid_height * 2, seven->area_lines);
  for (const ScreenMode& mode : BitmapModeTable) {
    EXPECT_EQ(mode.kind, ScreenKind::kBitmap);
    EXPECT_EQ(mode.grid_width, mode.width);
    EXPECT_EQ(mode.grid_height, 256);
    EXPECT_EQ(mode.area_lines, 512);
  }
}

TEST(PaletteTableTest, ResettingEveryRowGivesTheDefaults) {
  const PaletteTable palette = DefaultPaletteTable();
  // The rows for modes 3, 6 and 7 stay empty after a reset; modes 2 and 8 take all eight fixed
  // colours.
  const PaletteTable::Row expected[9] = {
      {kBlack, kWhite},
      {kBlack, kRed, kYellow, kWhite},
      {FixedColours[0], FixedColours[1], FixedColours[2], FixedColours[3], FixedColours[4],
       FixedColours[5], FixedColours[6], FixedColours[7]},
      {},
      {kBlack, kWhite},
      {kBlack, kRed, kYellow, kWhite},
      {},
      {},
      {FixedColours[0], FixedColours[1], FixedColours[2], FixedColours[3], FixedColours[4],
       FixedColours[5], FixedColours[6], FixedColours[7]},
  };
  for (int mode = 0; mode <= 8; ++mode) EXPECT_EQ(palette.RowOf(mode), expected[mode]) << mode;
}

TEST(PaletteTableTest, ResetWritesOnlyTheModesSlots) {
  PaletteTable palette;
  ResetPalette(palette, 1);
  palette.Set(1, 1, kBlue);
  // Slot 5 lies beyond mode 1's four colours, so the second reset keeps it while restoring slot 1.
  palette.Set(1, 5, kWhite);
  ResetPalette(palette, 1);
  EXPECT_EQ(palette.Get(1, 1), kRed);
  EXPECT_EQ(palette.Get(1, 5), kWhite);
}

TEST(PaletteTableTest, ModesWithoutARowChangeNothing) {
  PaletteTable palette;
  palette.Set(3, 0, kBlue);
  const PaletteTable before = palette;
  // Mode 7 has a mode entry but no palette row, so it is left alone as well.
  for (int mode : {3, 6, 7, 9, -1}) ResetPalette(palette, mode);
  for (int mode = 0; mode <= 8; ++mode) EXPECT_EQ(palette.RowOf(mode), before.RowOf(mode));
}

TEST(ScreenModeTest, TheInvalidModeReasonNamesTheNumberAndTheRoutine) {
  EXPECT_EQ(InvalidModeReason(3, "SaveBBCScreen"),
            "Invalid screen mode parameter passed (3) in SaveBBCScreen().");
  EXPECT_EQ(InvalidModeReason(-1, "RemapImage"),
            "Invalid screen mode parameter passed (-1) in RemapImage().");
}

TEST(PaletteTableTest, RowsAreIndependent) {
  PaletteTable palette;
  ResetPalette(palette, 1);
  // A change to a slot in mode 5 must not show in mode 1, even though both start with the same
  // four colours.
  ResetPalette(palette, 5);
  palette.Set(5, 2, kBlue);
  EXPECT_EQ(palette.Get(1, 2), kYellow);
}

}  // namespace
}  // namespace zarbex
