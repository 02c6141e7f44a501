/*
 * Tests in-place ScaleImage and the copying forms ScaledCopy, ScaledCopies and ScaledRegionCopies,
 * in the Smooth and Raw modes. Smooth results are checked pixel by pixel against reference
 * functions that weight each old pixel by its overlap with the new pixel's cell. Those functions
 * work on integer grids, so the weights involve no rounding. Further tests check that the copying
 * forms agree with in-place scaling and that a whole-pixel region matches scaling a CopyArea of
 * it. They also check that constant images stay constant and that an impossible size leaves the
 * image as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex {
namespace {

// A picture with a different colour in every pixel.
std::unique_ptr<RasterImage> Varied(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red steps 37 a column, green 3 a column and 11 a row, and blue is the XOR of the
      // coordinates, so a shifted or swapped sample shows in the result.
      image->row(y)[x] = MakeColour((x * 37 + y) & 255, (y * 11 + x * 3) & 255, (x ^ y) & 255);
    }
  }
  return image;
}

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

TEST(ScaleImageTest, SameSizeLeavesPixelsUntouchedInBothModes) {
  for (int mode : {0, 1}) {
    auto image = Varied(17, 9);
    const auto before = Pixels(*image);
    // The store's address is kept to check that a same-size scale does not reallocate the pixels.
    const Colour* store = image->pixels();
    EXPECT_TRUE(ScaleImage(*image, 17, 9, mode));
    EXPECT_EQ(image->pixels(), store);
    EXPECT_EQ(Pixels(*image), before);
    EXPECT_EQ(Pixels(*ScaledCopy(*image, 17, 9, mode)), before);
  }
}

TEST(ScaleImageTest, SmoothHalvingGivesTheMeanOfEachPair) {
  auto image = Varied(640, 256);
  // A black pixel beside a white one pins the rounding: their mean of 127.5 must come out as 128.
  image->row(0)[0] = MakeColour(0, 0, 0);
  image->row(0)[1] = MakeColour(255, 255, 255);
  auto original = CloneImage(*image);
  ASSERT_TRUE(ScaleImage(*image, 320, 256, Smooth));
  ASSERT_EQ(image->width(), 320);
  ASSERT_EQ(image->height(), 256);
  EXPECT_EQ(image->row(0)[0], MakeColour(128, 128, 128));  // black beside white: mid grey
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Colour a = original->row(y)[2 * x], b = original->row(y)[2 * x + 1];
      // Adding 1 before halving rounds a half up; black and white give (0 + 255 + 1) / 2 = 128.
      const Colour expected = MakeColour((RedOf(a) + RedOf(b) + 1) / 2,
                                         (GreenOf(a) + GreenOf(b) + 1) / 2,
                                         (BlueOf(a) + BlueOf(b) + 1) / 2);
      ASSERT_EQ(image->row(y)[x], expected) << x << "," << y;
    }
  }
}

TEST(ScaleImageTest, SmoothEnlargingMixesStraddledNeighbours) {
  auto image = CreateBlankImage(2, 1);
  image->row(0)[1] = MakeColour(255, 90, 30);
  ASSERT_TRUE(ScaleImage(*image, 3, 1, Smooth));
  // The middle cell covers a third of each old pixel.
  EXPECT_EQ(image->row(0)[0], MakeColour(0, 0, 0));
  // In sixths of the row, the old pixels span 0 to 3 and 3 to 6 and the middle cell spans 2 to 4,
  // taking one sixth from each. So 255 / 2 = 127.5 rounds to 128, 90 / 2 = 45 and 30 / 2 = 15.
  EXPECT_EQ(image->row(0)[1], MakeColour(128, 45, 15));
  EXPECT_EQ(image->row(0)[2], MakeColour(255, 90, 30));
}

TEST(ScaleImageTest, SmoothAveragesFractionalCells) {
  // Three old pixels onto two: each new pixel is one whole old pixel plus half the middle one.
  auto image = CreateBlankImage(3, 1);
  image->row(0)[0] = MakeColour(30, 0, 0);
  image->row(0)[1] = MakeColour(90, 0, 0);
  image->row(0)[2] = MakeColour(210, 0, 0);
  ASSERT_TRUE(ScaleImage(*image, 2, 1, Smooth));
  EXPECT_EQ(image->row(0)[0], MakeColour(50, 0, 0));   // (2*30 + 90) / 3
  EXPECT_EQ(image->row(0)[1], MakeColour(170, 0, 0));  // (90 + 2*210) / 3
}

// Area averaging computed the plain way: every old pixel weighted by how much of it lies in the
// new pixel's cell, in units where both grids are whole numbers.
Colour ReferenceSmoothPixel(const RasterImage& old, int width, int height, int x, int y) {
  // Length of the overlap of two half-open intervals, or zero when they do not meet.
  const auto overlap = [](long long a0, long long a1, long long b0, long long b1) {
    return std::max(0LL, std::min(a1, b1) - std::max(a0, b0));
  };
  unsigned long long sum[3] = {0, 0, 0};
  for (int j = 0; j < old.height(); ++j) {
    // Multiplying old coordinates by the new size and new coordinates by the old puts both grids
    // on whole numbers. Old row j spans j * height to (j + 1) * height, and new row y spans y *
    // old.height to (y + 1) * old.height.
    const long long wy = overlap(1LL * j * height, 1LL * (j + 1) * height, 1LL * y * old.height(),
                                 1LL * (y + 1) * old.height());
    // A row outside the cell adds nothing, so its columns are not visited.
    if (wy == 0) continue;
    for (int i = 0; i < old.width(); ++i) {
      const long long wx = overlap(1LL * i * width, 1LL * (i + 1) * width, 1LL * x * old.width(),
                                   1LL * (x + 1) * old.width());
      const Colour c = old.row(j)[i];
      sum[0] += wx * wy * RedOf(c);
      sum[1] += wx * wy * GreenOf(c);
      sum[2] += wx * wy * BlueOf(c);
    }
  }
  // Each cell's weights sum to old.width * old.height in these units, and adding half of that
  // before dividing rounds half up. For three pixels onto two, the weights for the first cell are
  // 2 and 1 over a total of 3, so (2*30 + 90 + 1) / 3 = 50.
  const unsigned long long total = 1ULL * old.width() * old.height();
  return MakeColour(static_cast<int>((sum[0] + total / 2) / total),
                    static_cast<int>((sum[1] + total / 2) / total),
                    static_cast<int>((sum[2] + total / 2) / total));
}

TEST(ScaleImageTest, SmoothMatchesThePlainAreaAverage) {
  // Reductions with many whole rows per cell (past 257, too), enlargements and mixtures.
  const struct {
    int from_w, from_h, to_w, to_h;
  } cases[] = {{37, 600, 5, 2}, {13, 1000, 3, 1}, {50, 40, 7, 9}, {9, 9, 20, 31}, {64, 3, 17, 5}};
  for (const auto& c : cases) {
    const auto source = Varied(c.from_w, c.from_h);
    const auto scaled = ScaledCopy(*source, c.to_w, c.to_h, Smooth);
    ASSERT_TRUE(scaled);
    for (int y = 0; y < c.to_h; ++y) {
      for (int x = 0; x < c.to_w; ++x) {
        ASSERT_EQ(scaled->row(y)[x], ReferenceSmoothPixel(*source, c.to_w, c.to_h, x, y))
            << c.from_w << "x" << c.from_h << " to " << c.to_w << "x" << c.to_h << " at " << x
            << "," << y;
      }
    }
  }
}

// The same for a region whose edges lie on quarters of old pixels: old pixel i spans
// [4i * new, 4(i + 1) * new) and new pixel j spans [a * new + j * l, a * new + (j + 1) * l),
// with the region's start a and length l in quarters.
Colour ReferenceRegionPixel(const RasterImage& old, const PictureRegion& region, int width,
                            int height, int x, int y) {
  const auto overlap = [](long long a0, long long a1, long long b0, long long b1) {
    return std::max(0LL, std::min(a1, b1) - std::max(a0, b0));
  };
  // Region edges given in quarter pixels become exact whole numbers when multiplied by 4.
  const long long ax = std::llround(region.x * 4), lx = std::llround(region.width * 4);
  const long long ay = std::llround(region.y * 4), ly = std::llround(region.height * 4);
  unsigned long long sum[3] = {0, 0, 0};
  for (int j = 0; j < old.height(); ++j) {
    const long long wy = overlap(4LL * j * height, 4LL * (j + 1) * height, ay * height + y * ly,
                                 ay * height + (y + 1) * ly);
    if (wy == 0) continue;
    for (int i = 0; i < old.width(); ++i) {
      const long long wx = overlap(4LL * i * width, 4LL * (i + 1) * width, ax * width + x * lx,
                                   ax * width + (x + 1) * lx);
      const Colour c = old.row(j)[i];
      sum[0] += wx * wy * RedOf(c);
      sum[1] += wx * wy * GreenOf(c);
      sum[2] += wx * wy * BlueOf(c);
    }
  }
  // Each cell's weights sum to lx * ly. For the middle half of a black and white pair, ax is 2 and
  // lx is 4, so the cell spans 2 to 6 against pixels spanning 0 to 4 and 4 to 8. White then adds 2
  // * 4 * 255 = 2040, and (2040 + 8) / 16 = 128.
  const unsigned long long total = static_cast<unsigned long long>(lx * ly);
  return MakeColour(static_cast<int>((sum[0] + total / 2) / total),
                    static_cast<int>((sum[1] + total / 2) / total),
                    static_cast<int>((sum[2] + total / 2) / total));
}

std::unique_ptr<RasterImage> RegionCopy(const RasterImage& image, const PictureRegion& region,
                                        int width, int height, int mode) {
  // ScaledRegionCopies takes a list of widths with one shared height; a span holding one width
  // gives one copy, which is moved out of the result.
  return std::move(ScaledRegionCopies(image, region, std::span(&width, 1), height, mode)[0]);
}

TEST(ScaleImageTest, SmoothRegionsMatchThePlainAreaAverage) {
  // Whole and fractional edges, reductions (past 257 whole rows too) and enlargements.
  const struct {
    int from_w, from_h;
    PictureRegion region;
    int to_w, to_h;
  } cases[] = {{40, 30, {5, 3, 20, 10}, 7, 4},       {40, 30, {2.25, 0.5, 30.5, 28.75}, 9, 5},
               {13, 900, {0.75, 100.5, 11, 700}, 3, 2}, {9, 9, {3.5, 3.25, 2, 1.5}, 10, 7},
               {64, 3, {0, 0, 64, 3}, 17, 5}};
  for (const auto& c : cases) {
    const auto source = Varied(c.from_w, c.from_h);
    const auto scaled = RegionCopy(*source, c.region, c.to_w, c.to_h, Smooth);
    ASSERT_TRUE(scaled);
    for (int y = 0; y < c.to_h; ++y) {
      for (int x = 0; x < c.to_w; ++x) {
        ASSERT_EQ(scaled->row(y)[x],
                  ReferenceRegionPixel(*source, c.region, c.to_w, c.to_h, x, y))
            << c.region.x << "," << c.region.y << " " << c.region.width << "x"
            << c.region.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(ScaleImageTest, AWholePixelRegionScalesLikeACopyOfIt) {
  const auto source = Varied(50, 40);
  // The whole-number region covers exactly the pixels of this rectangle, so both routes scale the
  // same source pixels.
  const PixelRect area{7, 5, 30, 21};
  const PictureRegion region{7, 5, 30, 21};
  const auto part = CopyArea(*source, area);
  ASSERT_TRUE(part);
  for (int mode : {Smooth, Raw}) {
    // Widths below, equal to and above the region's 30 columns cover reduction, plain copying and
    // enlargement.
    for (int width : {11, 30, 64}) {
      EXPECT_EQ(Pixels(*RegionCopy(*source, region, width, 13, mode)),
                Pixels(*ScaledCopy(*part, width, 13, mode)))
          << "mode " << mode << " width " << width;
    }
  }
}

TEST(ScaleImageTest, RegionEdgesInsidePixels) {
  const Colour black = 0, white = 0xFFFFFF;
  auto pair = CreateBlankImage(2, 1);
  pair->row(0)[1] = white;
  // Half of each pixel: the mean, rounded up; the raw sample lies on the boundary, in the white.
  const PictureRegion middle{0.5, 0, 1, 1};
  EXPECT_EQ(RegionCopy(*pair, middle, 1, 1, Smooth)->row(0)[0],
            MakeColour(128, 128, 128));
  EXPECT_EQ(RegionCopy(*pair, middle, 1, 1, Raw)->row(0)[0], white);
  // A quarter of the black and all of the white: three quarters white.
  const PictureRegion right{0.75, 0, 1.25, 1};
  // In quarters the cell spans 3 to 8, taking one quarter of black and four of white, so 255 * 4 /
  // 5 = 204.
  EXPECT_EQ(RegionCopy(*pair, right, 1, 1, Smooth)->row(0)[0],
            MakeColour(204, 204, 204));
  // A region reaching past the image is held to it.
  const PictureRegion beyond{-3, -1, 9, 4};
  // Held to the 2 x 1 image, the region gives one output pixel from each source pixel: the black,
  // then the white.
  const auto held = RegionCopy(*pair, beyond, 2, 1, Raw);
  EXPECT_EQ(Pixels(*held), (std::vector<Colour>{black, white}));
}

TEST(ScaleImageTest, RawWholeMultiplesRepeatEveryPixel) {
  for (int factor : {2, 4}) {
    auto image = Varied(320 / factor, 256);
    auto original = CloneImage(*image);
    ASSERT_TRUE(ScaleImage(*image, 320, 256, Raw));
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Each old pixel repeats factor times along its row, and rows map one to one because the
        // height stays 256.
        ASSERT_EQ(image->row(y)[x], original->row(y)[x / factor]) << factor << ":" << x;
      }
    }
  }
}

TEST(ScaleImageTest, EveryScalingKeepsAConstantImageConstant) {
  // Each size is scaled to every size in the list, itself included, so enlargement, reduction and
  // identity all occur.
  const std::pair<int, int> sizes[] = {{1, 1}, {7, 3}, {320, 256}, {641, 255}, {13, 1000}};
  // Mode 5 is passed alongside the two named modes, and it too must succeed and keep the colour.
  for (int mode : {0, 1, 5}) {
    for (auto [from_w, from_h] : sizes) {
      for (auto [to_w, to_h] : sizes) {
        auto image = CreateBlankImage(from_w, from_h);
        std::fill_n(image->pixels(), image->pixel_count(), MakeColour(12, 200, 99));
        ASSERT_TRUE(ScaleImage(*image, to_w, to_h, mode));
        ASSERT_EQ(image->width(), to_w);
        for (std::size_t i = 0; i < image->pixel_count(); ++i) {
          ASSERT_EQ(image->pixels()[i], MakeColour(12, 200, 99))
              << mode << " " << from_w << "x" << from_h << " to " << to_w << "x" << to_h;
        }
      }
    }
  }
}

TEST(ScaleImageTest, ScaledCopyMatchesCopyThenScale) {
  auto source = Varied(333, 211);
  for (int mode : {0, 1}) {
    for (auto [w, h] : {std::pair{160, 256}, {640, 256}, {333, 211}, {1, 1}}) {
      auto expected = CloneImage(*source);
      // The in-place result on a clone is the reference the copy must equal.
      ASSERT_TRUE(ScaleImage(*expected, w, h, mode));
      auto copy = ScaledCopy(*source, w, h, mode);
      ASSERT_TRUE(copy);
      EXPECT_EQ(Pixels(*copy), Pixels(*expected)) << mode << " " << w << "x" << h;
    }
  }
}

TEST(ScaleImageTest, ScaledCopiesMatchOneCopyEach) {
  auto source = Varied(333, 211);
  for (int mode : {0, 1}) {
    for (const std::vector<int>& widths :
         {std::vector<int>{320, 160}, {80, 640, 333}, {1}, {333, 5}}) {
      for (int height : {256, 211}) {
        // One call gives a copy for each width, all at the shared height, and each must match a
        // separate ScaledCopy.
        const auto copies = ScaledCopies(*source, widths, height, mode);
        ASSERT_EQ(copies.size(), widths.size());
        for (std::size_t k = 0; k < widths.size(); ++k) {
          ASSERT_TRUE(copies[k]);
          EXPECT_EQ(Pixels(*copies[k]), Pixels(*ScaledCopy(*source, widths[k], height, mode)))
              << mode << " " << widths[k] << "x" << height;
        }
      }
    }
  }
}

TEST(ScaleImageTest, ImpossibleSizeFailsAndLeavesTheImage) {
  auto image = Varied(5, 5);
  const auto before = Pixels(*image);
  EXPECT_FALSE(ScaleImage(*image, 0, 5, Smooth));
  // A zero width fails, and so does a height of 40000, beyond the largest size RasterImage::Create
  // accepts.
  EXPECT_FALSE(ScaleImage(*image, 5, 40000, Raw));
  // A failed scale leaves both the size and the pixels as they were.
  EXPECT_EQ(image->width(), 5);
  EXPECT_EQ(Pixels(*image), before);
}

}  // namespace
}  // namespace zarbex
