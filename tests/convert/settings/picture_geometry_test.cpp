/*
 * Checks where a picture lands on each bitmap mode's grid and on the shared view grid.
 * PlaceOnGrids runs with Fit and with Fill for every table row and every mode of that row's grid
 * width, and the test compares the working area, the source region and the view area. PlacePicture
 * is then called directly with a crop. CropProblem's messages are matched word for word.
 */
#include "convert/settings/picture_geometry.h"

#include <gtest/gtest.h>

#include "convert/conversion/pipeline.h"
#include "convert/settings/conversion_settings.h"

namespace zarbex {
namespace {

// One expected fit: the picture's size, the display shape, the grid width of the modes it applies
// to, and the area the picture should cover.
struct FitCase {
  int picture_width;
  int picture_height;
  int grid_width;
  DisplayAspect aspect;
  PixelRect area;
};

// Worked out from the display's shape: the picture as large as fits, its pixels square, rounded
// to whole rows and columns (whole pairs of columns on the 640-wide grid, which the 320-wide
// view shows as single columns).
const FitCase kFitCases[] = {
    {227, 149, 640, DisplayAspect::k640x512, {0, 23, 640, 210}},
    {227, 149, 640, DisplayAspect::k4x3, {0, 16, 640, 224}},
    {227, 149, 320, DisplayAspect::k640x512, {0, 23, 320, 210}},
    {227, 149, 320, DisplayAspect::k4x3, {0, 16, 320, 224}},
    {227, 149, 160, DisplayAspect::k640x512, {0, 23, 160, 210}},
    {227, 149, 160, DisplayAspect::k4x3, {0, 16, 160, 224}},
    {227, 149, 80, DisplayAspect::k640x512, {0, 23, 80, 210}},
    {227, 149, 80, DisplayAspect::k4x3, {0, 16, 80, 224}},
    {1600, 900, 640, DisplayAspect::k640x512, {0, 38, 640, 180}},
    {1600, 900, 640, DisplayAspect::k4x3, {0, 32, 640, 192}},
    {1600, 900, 320, DisplayAspect::k640x512, {0, 38, 320, 180}},
    {1600, 900, 320, DisplayAspect::k4x3, {0, 32, 320, 192}},
    {1600, 900, 160, DisplayAspect::k640x512, {0, 38, 160, 180}},
    {1600, 900, 160, DisplayAspect::k4x3, {0, 32, 160, 192}},
    {1600, 900, 80, DisplayAspect::k640x512, {0, 38, 80, 180}},
    {1600, 900, 80, DisplayAspect::k4x3, {0, 32, 80, 192}},
    {1024, 768, 640, DisplayAspect::k640x512, {0, 8, 640, 240}},
    {1024, 768, 640, DisplayAspect::k4x3, {0, 0, 640, 256}},
    {1024, 768, 320, DisplayAspect::k640x512, {0, 8, 320, 240}},
    {1024, 768, 320, DisplayAspect::k4x3, {0, 0, 320, 256}},
    {1024, 768, 160, DisplayAspect::k640x512, {0, 8, 160, 240}},
    {1024, 768, 160, DisplayAspect::k4x3, {0, 0, 160, 256}},
    {1024, 768, 80, DisplayAspect::k640x512, {0, 8, 80, 240}},
    {1024, 768, 80, DisplayAspect::k4x3, {0, 0, 80, 256}},
    {480, 640, 640, DisplayAspect::k640x512, {128, 0, 384, 256}},
    {480, 640, 640, DisplayAspect::k4x3, {140, 0, 360, 256}},
    {480, 640, 320, DisplayAspect::k640x512, {64, 0, 192, 256}},
    {480, 640, 320, DisplayAspect::k4x3, {70, 0, 180, 256}},
    {480, 640, 160, DisplayAspect::k640x512, {32, 0, 96, 256}},
    {480, 640, 160, DisplayAspect::k4x3, {35, 0, 90, 256}},
    {480, 640, 80, DisplayAspect::k640x512, {16, 0, 48, 256}},
    {480, 640, 80, DisplayAspect::k4x3, {17, 0, 45, 256}},
    {640, 512, 640, DisplayAspect::k640x512, {0, 0, 640, 256}},
    {640, 512, 640, DisplayAspect::k4x3, {20, 0, 600, 256}},
    {640, 512, 320, DisplayAspect::k640x512, {0, 0, 320, 256}},
    {640, 512, 320, DisplayAspect::k4x3, {10, 0, 300, 256}},
    {640, 512, 160, DisplayAspect::k640x512, {0, 0, 160, 256}},
    {640, 512, 160, DisplayAspect::k4x3, {5, 0, 150, 256}},
    {640, 512, 80, DisplayAspect::k640x512, {0, 0, 80, 256}},
    {640, 512, 80, DisplayAspect::k4x3, {2, 0, 75, 256}},
    // Never less than one row or column (two on the 640-wide grid).
    {3000, 1, 640, DisplayAspect::k640x512, {0, 127, 640, 1}},
    {3000, 1, 80, DisplayAspect::k4x3, {0, 127, 80, 1}},
    {1, 3000, 640, DisplayAspect::k640x512, {318, 0, 2, 256}},
    {1, 3000, 320, DisplayAspect::k4x3, {159, 0, 1, 256}},
    {1, 3000, 80, DisplayAspect::k640x512, {39, 0, 1, 256}},
};

// Only the mode, the fit and the display shape are set; everything else keeps its default.
ConversionSettings SettingsFor(int mode, Fit fit, DisplayAspect aspect) {
  ConversionSettings settings;
  settings.mode = mode;
  settings.geometry.fit = fit;
  settings.geometry.display_aspect = aspect;
  return settings;
}

TEST(PictureGeometryTest, FitPlacesTheWholePictureInEveryModeAndTheViewShowsTheSameCells) {
  for (const FitCase& c : kFitCases) {
    for (const ScreenMode& mode : BitmapModeTable) {
      // Each row names one grid width, so only modes of that width are checked against it.
      if (mode.width != c.grid_width) continue;
      SCOPED_TRACE(std::to_string(c.picture_width) + "x" + std::to_string(c.picture_height) +
                   " mode " + std::to_string(mode.number) + " " +
                   DisplayAspectOf(c.aspect).name);
      const GridPlacement placement = PlaceOnGrids(
          {c.picture_width, c.picture_height}, SettingsFor(mode.number, Fit::kFit, c.aspect));
      // For 1024 x 768 on a 640 x 512 display, the picture is 4:3 and the display 5:4. The picture
      // spans every column and 256 x (5/4) / (4/3) = 240 rows, starting at (256 - 240) / 2 = 8.
      // Leftover space is halved and rounded down: 640 x 512 on a 4:3 display takes 75 of 80
      // columns, starting at 2.5 taken as 2.
      EXPECT_EQ(placement.working.area, c.area);
      // The whole picture is shown.
      EXPECT_EQ(placement.working.source,
                (PictureRegion{0, 0, static_cast<double>(c.picture_width),
                               static_cast<double>(c.picture_height)}));
      const PixelRect& view = placement.view_area;
      // The view area is the working area rescaled across only. On the 640-wide grid, whole column
      // pairs make the rescaling exact: for 1 x 3000, 2 columns from 318 show as 1 column from
      // 159.
      EXPECT_EQ(view, (PixelRect{c.area.x * kViewWidth / mode.width, c.area.y,
                                 c.area.width * kViewWidth / mode.width, c.area.height}));
    }
  }
}

// The part of the picture a filled grid is expected to show, in unrounded picture pixels.
struct FillCase {
  int picture_width;
  int picture_height;
  DisplayAspect aspect;
  PictureRegion source;
};

const FillCase kFillCases[] = {
    {227, 149, DisplayAspect::k640x512, {20.375, 0, 186.25, 149}},
    {227, 149, DisplayAspect::k4x3, {227 / 2.0 - 149 * 2.0 / 3, 0, 149 * 4.0 / 3, 149}},
    {1600, 900, DisplayAspect::k640x512, {237.5, 0, 1125, 900}},
    {1600, 900, DisplayAspect::k4x3, {200, 0, 1200, 900}},
    {1024, 768, DisplayAspect::k640x512, {32, 0, 960, 768}},
    {1024, 768, DisplayAspect::k4x3, {0, 0, 1024, 768}},
    {480, 640, DisplayAspect::k640x512, {0, 128, 480, 384}},
    {480, 640, DisplayAspect::k4x3, {0, 140, 480, 360}},
    {640, 512, DisplayAspect::k640x512, {0, 0, 640, 512}},
    {640, 512, DisplayAspect::k4x3, {0, 16, 640, 480}},
    {3000, 1, DisplayAspect::k640x512, {1499.375, 0, 1.25, 1}},
    {1, 3000, DisplayAspect::k4x3, {0, 1499.625, 1, 0.75}},
};

TEST(PictureGeometryTest, FillCoversEveryModesGridWithTheCentreOfThePicture) {
  for (const FillCase& c : kFillCases) {
    for (const ScreenMode& mode : BitmapModeTable) {
      SCOPED_TRACE(std::to_string(c.picture_width) + "x" + std::to_string(c.picture_height) +
                   " mode " + std::to_string(mode.number) + " " +
                   DisplayAspectOf(c.aspect).name);
      const GridPlacement placement = PlaceOnGrids(
          {c.picture_width, c.picture_height}, SettingsFor(mode.number, Fit::kFill, c.aspect));
      // Fill covers the whole grid in every mode, whatever the picture's shape.
      EXPECT_EQ(placement.working.area, (PixelRect{0, 0, mode.width, kViewHeight}));
      EXPECT_EQ(placement.view_area, (PixelRect{0, 0, kViewWidth, kViewHeight}));
      const PictureRegion& source = placement.working.source;
      // The display's shape is cut from the picture's centre. For 1600 x 900 on 5:4, that keeps
      // 900 x 5/4 = 1125 columns starting at (1600 - 1125) / 2 = 237.5, kept fractional, unlike a
      // grid area.
      EXPECT_NEAR(source.x, c.source.x, 1e-9);
      EXPECT_NEAR(source.y, c.source.y, 1e-9);
      EXPECT_NEAR(source.width, c.source.width, 1e-9);
      EXPECT_NEAR(source.height, c.source.height, 1e-9);
    }
  }
}

TEST(PictureGeometryTest, StretchAndCropWorkOnTheCroppedPartAlone) {
  Geometry geometry;
  geometry.crop = PixelRect{100, 10, 100, 80};
  // Stretched, the crop is all that is shown, over the whole grid.
  Placement placement = PlacePicture(1000, 100, geometry, 320, 256);
  EXPECT_EQ(placement.source, (PictureRegion{100, 10, 100, 80}));
  EXPECT_EQ(placement.area, (PixelRect{0, 0, 320, 256}));
  // Fitted, the crop's shape (5:4, the display's) decides the placement, not the picture's.
  geometry.fit = Fit::kFit;
  placement = PlacePicture(1000, 100, geometry, 320, 256);
  EXPECT_EQ(placement.source, (PictureRegion{100, 10, 100, 80}));
  EXPECT_EQ(placement.area, (PixelRect{0, 0, 320, 256}));
  // Filled on a 4:3 display, the crop's top and bottom are cut.
  geometry.fit = Fit::kFill;
  geometry.display_aspect = DisplayAspect::k4x3;
  placement = PlacePicture(1000, 100, geometry, 320, 256);
  // A 4:3 display needs 100 x 3/4 = 75 of the crop's 80 rows, taken from (80 - 75) / 2 = 2.5 rows
  // down.
  EXPECT_EQ(placement.source, (PictureRegion{100, 10 + 2.5, 100, 75}));
}

TEST(PictureGeometryTest, ACropMustLieInsideThePicture) {
  struct Case {
    PixelRect crop;
    const char* problem;  // empty when the crop is good
  } const cases[] = {
      {{0, 0, 200, 100}, ""},
      {{199, 99, 1, 1}, ""},
      {{50, 20, 150, 80}, ""},
      {{0, 0, 201, 100}, "the crop 0,0,201,100 leaves the picture (200 x 100 pixels)"},
      {{0, 1, 200, 100}, "the crop 0,1,200,100 leaves the picture (200 x 100 pixels)"},
      {{200, 0, 1, 1}, "the crop 200,0,1,1 leaves the picture (200 x 100 pixels)"},
      {{-1, 0, 10, 10}, "the crop -1,0,10,10 leaves the picture (200 x 100 pixels)"},
      {{2147483647, 0, 1, 1},
       "the crop 2147483647,0,1,1 leaves the picture (200 x 100 pixels)"},
      {{0, 0, 0, 10}, "the crop 0,0,0,10 must be at least one pixel wide and high"},
      {{0, 0, 10, -3}, "the crop 0,0,10,-3 must be at least one pixel wide and high"},
  };
  for (const Case& c : cases) {
    // A crop that reaches the picture's last pixel is good. One that goes a pixel past it, starts
    // at a negative position, or has an x of 2147483647, where x plus width passes int's range,
    // must be reported as leaving the picture. A width or height under one gets its own message,
    // which comes ahead of the bounds message, as the 0,0,0,10 case shows.
    EXPECT_EQ(CropProblem(c.crop, 200, 100), c.problem);
  }
}

}  // namespace
}  // namespace zarbex
