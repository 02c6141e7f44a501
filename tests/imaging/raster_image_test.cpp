/*
 * Checks the creation limits and copying of RasterImage, and the drawing calls that act on
 * whichever image BeginDrawing last opened. ReadPixel, WritePixel and FillBox reach pixels only
 * between BeginDrawing and EndDrawing, and only inside the image bounds. The open image is shared
 * state kept between calls rather than passed to them. That is why each drawing test opens an
 * image first and closes it with EndDrawing.
 */
#include "imaging/raster_image.h"

#include <gtest/gtest.h>

#include "support/drawing.h"

namespace zarbex {
namespace {

TEST(RasterImageTest, CreateRejectsSizesOutsideTheRange) {
  // Sizes of zero or below on either side are refused, as is 32768 on either side; the check that
  // follows shows 32767 is still accepted.
  for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 5}, {32768, 1}, {1, 32768}}) {
    EXPECT_EQ(RasterImage::Create(w, h), nullptr) << w << "x" << h;
  }
  EXPECT_NE(RasterImage::Create(32767, 1), nullptr);
}

TEST(RasterImageTest, BlankImageIsBlack) {
  auto image = CreateBlankImage(24, 24);
  ASSERT_TRUE(image);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) EXPECT_EQ(image->pixels()[i], 0u);
}

TEST(DrawingTest, EveryColourReadsBackExactly) {
  auto image = CreateBlankImage(256, 256);
  ASSERT_TRUE(BeginDrawing(image.get()));
  // Every value of each channel, in every position of the packed word.
  for (int v = 0; v < 256; ++v) {
    // Red takes the row and green the column, and blue mixes both under a byte mask, so every
    // value from 0 to 255 appears in each channel across the 65536 pixels.
    for (int k = 0; k < 256; ++k) WritePixel(k, v, MakeColour(v, k, (v * 7 + k) & 255));
  }
  for (int v = 0; v < 256; ++v) {
    for (int k = 0; k < 256; ++k) ASSERT_EQ(ReadPixel(k, v), MakeColour(v, k, (v * 7 + k) & 255));
  }
  EndDrawing();
}

TEST(DrawingTest, OutsideTheImageReadsInvalidAndWritesNothing) {
  auto image = CreateBlankImage(4, 3);
  ASSERT_TRUE(BeginDrawing(image.get()));
  // Each point is one step past an edge: x of -1 or 4 for width 4, and y of 3 or -1 for height 3.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}}) {
    EXPECT_EQ(ReadPixel(x, y), InvalidColour);
    WritePixel(x, y, 0xFFFFFF);
  }
  EndDrawing();
  for (std::size_t i = 0; i < image->pixel_count(); ++i) EXPECT_EQ(image->pixels()[i], 0u);
}

TEST(DrawingTest, NothingOpenMeansNoAccess) {
  auto image = CreateBlankImage(2, 2);
  EXPECT_FALSE(BeginDrawing(nullptr));
  EXPECT_EQ(ReadPixel(0, 0), InvalidColour);
  ASSERT_TRUE(BeginDrawing(image.get()));
  EndDrawing();
  // After EndDrawing nothing is open, so reads give InvalidColour, and the write and fill that
  // follow must leave the pixel black.
  EXPECT_EQ(ReadPixel(0, 0), InvalidColour);
  WritePixel(0, 0, 0x123456);
  FillBox(0, 0, 2, 2, 0x123456);
  EXPECT_EQ(image->pixels()[0], 0u);
}

TEST(DrawingTest, SecondBeginSwitchesTheOpenImage) {
  auto first = CreateBlankImage(2, 2);
  auto second = CreateBlankImage(2, 2);
  ASSERT_TRUE(BeginDrawing(first.get()));
  // A second BeginDrawing without EndDrawing replaces the open image instead of failing, so the
  // write lands only in the second image.
  ASSERT_TRUE(BeginDrawing(second.get()));
  WritePixel(1, 1, 0xABCDEF);
  EndDrawing();
  EXPECT_EQ(first->row(1)[1], 0u);
  EXPECT_EQ(second->row(1)[1], 0xABCDEFu);
}

TEST(DrawingTest, FillBoxClipsToTheImage) {
  struct Case {
    const char* name;
    int x, y, w, h;
    int filled;  // pixels of the 24 x 24 image that take the colour
  };
  const Case cases[] = {
      {"oversized box from the origin", 0, 0, 25, 25, 576},
      {"one pixel", 3, 4, 1, 1, 1},
      {"hanging off the top left", -2, -2, 4, 4, 4},
      {"hanging off the bottom right", 22, 22, 10, 10, 4},
      {"entirely outside", 30, 0, 5, 5, 0},
      {"huge extent", 0, 0, 2147483647, 2147483647, 576},
  };
  for (const Case& c : cases) {
    auto image = CreateBlankImage(24, 24);
    ASSERT_TRUE(BeginDrawing(image.get()));
    FillBox(c.x, c.y, c.w, c.h, 0x00FFFF);
    EndDrawing();
    int filled = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        // Widening to long long keeps x plus the box size from overflowing int in the huge-extent
        // case.
        const bool inside = x >= c.x && y >= c.y && x < static_cast<long long>(c.x) + c.w &&
                            y < static_cast<long long>(c.y) + c.h;
        EXPECT_EQ(image->row(y)[x], inside ? 0x00FFFFu : 0u) << c.name;
        filled += inside;
      }
    }
    EXPECT_EQ(filled, c.filled) << c.name;
  }
}

TEST(RasterImageTest, CloneIsIndependentBothWays) {
  auto source = CreateBlankImage(3, 2);
  source->row(1)[2] = 0x010203;
  auto copy = CloneImage(*source);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->width(), 3);
  EXPECT_EQ(copy->height(), 2);
  EXPECT_EQ(copy->row(1)[2], 0x010203u);
  // Each write after cloning shows up only in the image written, so the two pixel stores are
  // separate.
  copy->row(0)[0] = 0xFF;
  source->row(0)[1] = 0xFF00;
  EXPECT_EQ(source->row(0)[0], 0u);
  EXPECT_EQ(copy->row(0)[1], 0u);
}

}  // namespace
}  // namespace zarbex
