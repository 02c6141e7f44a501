// How far a picture is reduced while read, the box reduction itself, and scaling from the kept
// pixels as from the whole picture they stand for.
#include "imaging/source_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/box_reducer.h"

namespace zarbex {
namespace {

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

TEST(ReductionForTest, LargestFactorThatKeepsTwiceTheWidestGrid) {
  const KeepSize screen{1280, 512};
  struct Case {
    int width, height;
    int halvings;  // libjpeg's own scales
    int whole;     // any whole factor
  };
  const Case cases[] = {
      {640, 256, 1, 1},        // a screen's size
      {1280, 512, 1, 1},       // exactly what is kept
      {2558, 1024, 1, 1},      // half would be one column short
      {2560, 1022, 1, 1},      // half would be one row short
      {2559, 1023, 2, 2},      // the smallest picture halved: the last block is cut short
      {4000, 3000, 2, 3},      // 12 megapixels: 2000 x 1500, or 1334 x 1000
      {5120, 2880, 4, 4},      // 1280 x 720 either way
      {8000, 6000, 4, 6},      // 48 megapixels: 2000 x 1500, or 1334 x 1000
      {12000, 9000, 8, 9},     // 1500 x 1125, or 1334 x 1000
      {32767, 32767, 8, 25},   // the largest image: 4096 x 4096, or 1311 x 1311
      {30000, 600, 1, 1},      // a panorama no taller than twice the rows
      {3000, 20000, 2, 2},     // a tall strip: the width decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(ReductionFor(c.width, c.height, screen, ReductionSteps::kHalvings), c.halvings);
    EXPECT_EQ(ReductionFor(c.width, c.height, screen, ReductionSteps::kWhole), c.whole);
  }
  EXPECT_EQ(ReductionFor(8000, 6000, KeepSize{}, ReductionSteps::kWhole), 1);
}

// A picture whose every block is one colour loses nothing by the reduction, so scaling the
// kept pixels as the blocks they stand for must give exactly what scaling the whole picture
// gives, smooth or raw, partial blocks at the edges included.
TEST(SourcePictureScaleTest, BlockColouredPictureScalesAsFromTheWholePicture) {
  struct Case {
    int width, height, factor;
  };
  const Case cases[] = {{40, 24, 4}, {103, 47, 5}, {65, 66, 8}, {33, 257, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " / " +
                 std::to_string(c.factor));
    auto whole = CreateBlankImage(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int bx = x / c.factor, by = y / c.factor;
        whole->row(y)[x] = MakeColour((bx * 53 + by * 7) & 255, (by * 91) & 255, (bx * by) & 255);
      }
    }
    const SourcePicture kept{BoxReduce(*whole, c.factor), c.width, c.height, c.factor};
    ASSERT_EQ(kept.image->width(), ReducedSize(c.width, c.factor));
    const int widths[] = {320, 160, 7};
    for (const int mode : {Smooth, Raw}) {
      for (const int height : {256, 5}) {
        const auto expected = ScaledCopies(*whole, widths, height, mode);
        const auto actual = ScaledCopies(kept, widths, height, mode);
        for (std::size_t k = 0; k < std::size(widths); ++k) {
          EXPECT_EQ(Pixels(*actual[k]), Pixels(*expected[k])) << "mode " << mode << ", "
                                                               << widths[k] << " x " << height;
        }
      }
    }
  }
}

TEST(SourcePictureScaleTest, KeptPixelsThatDoNotTileThePictureGiveNone) {
  const int widths[] = {320};
  const SourcePicture wrong{CreateBlankImage(10, 10), 100, 100, 4};  // 4 would keep 25 x 25
  EXPECT_EQ(ScaledCopies(wrong, widths, 256, Smooth)[0], nullptr);
}

// The rows as each layout delivers them, for one picture: every layout must give the same
// block means, which are rounded half up, with partial blocks averaged over what they hold.
TEST(BoxReducerTest, MeansOfEachBlockInEveryLayout) {
  constexpr int kWidth = 7, kHeight = 5, kFactor = 3;
  auto picture = CreateBlankImage(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) picture->row(y)[x] = MakeColour(x * 40, y * 60, x * y * 9);
  }
  // Block (0, 0) holds x 0..2, y 0..2; block (2, 1) holds only x 6, y 3..4.
  const auto reduced = BoxReduce(*picture, kFactor);
  ASSERT_EQ(reduced->width(), 3);
  ASSERT_EQ(reduced->height(), 2);
  EXPECT_EQ(reduced->row(0)[0], MakeColour(40, 60, 9));   // (0+40+80)*3/9, (0+60+120)*3/9
  EXPECT_EQ(reduced->row(1)[2], MakeColour(240, 210, 189));  // (162 + 216) / 2 = 189

  struct Layout {
    SampleLayout layout;
    int samples, red, green, blue;
  };
  const Layout layouts[] = {{SampleLayout::kBgr, 3, 2, 1, 0},
                            {SampleLayout::kBgra, 4, 2, 1, 0},
                            {SampleLayout::kRgb, 3, 0, 1, 2},
                            {SampleLayout::kRgba, 4, 0, 1, 2}};
  for (const Layout& l : layouts) {
    BoxReducer reducer(kWidth, kHeight, kFactor, l.layout);
    for (int y = 0; y < kHeight; ++y) {
      std::vector<unsigned char> row(static_cast<std::size_t>(kWidth) * l.samples, 99);
      for (int x = 0; x < kWidth; ++x) {
        const Colour c = picture->row(y)[x];
        row[x * l.samples + l.red] = static_cast<unsigned char>(RedOf(c));
        row[x * l.samples + l.green] = static_cast<unsigned char>(GreenOf(c));
        row[x * l.samples + l.blue] = static_cast<unsigned char>(BlueOf(c));
      }
      reducer.TakeRow(row.data());
    }
    EXPECT_EQ(Pixels(*reducer.Finish()), Pixels(*reduced));
  }
}

// A decode that stops early leaves black rows in the picture; the reduction counts them so.
TEST(BoxReducerTest, RowsThatNeverCameCountAsBlack) {
  auto picture = CreateBlankImage(4, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) picture->row(y)[x] = y < 3 ? MakeColour(200, 100, 50) : 0;
  }
  BoxReducer reducer(4, 8, 2, SampleLayout::kColours);
  for (int y = 0; y < 3; ++y) reducer.TakeRow(reinterpret_cast<const unsigned char*>(picture->row(y)));
  EXPECT_EQ(Pixels(*reducer.Finish()), Pixels(*BoxReduce(*picture, 2)));
}

}  // namespace
}  // namespace zarbex
