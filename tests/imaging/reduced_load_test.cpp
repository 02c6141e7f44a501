// Pictures reduced while read: each format keeps the block means of its full picture with the
// picture's true size, libjpeg decodes straight to its reduced scales, and small pictures or a
// zero keep load exactly as LoadPicture does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/box_reducer.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "support/corpus.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Fine detail at every pixel, so any misplaced row or column shows in the means.
std::unique_ptr<RasterImage> Detailed(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour((x * 37 + y * 11) & 255, (x * y + 3 * y) & 255,
                                    static_cast<int>(127.5 + 127 * std::sin(x * 0.7 + y * 0.3)));
    }
  }
  return image;
}

// An uncompressed Targa file, bottom row first.
Bytes TargaFile(const RasterImage& image) {
  Bytes file(18, 0);
  file[2] = 2;
  file[12] = static_cast<unsigned char>(image.width() & 255);
  file[13] = static_cast<unsigned char>(image.width() >> 8);
  file[14] = static_cast<unsigned char>(image.height() & 255);
  file[15] = static_cast<unsigned char>(image.height() >> 8);
  file[16] = 24;
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.width(); ++x) {
      const Colour c = image.row(y)[x];
      file.insert(file.end(), {static_cast<unsigned char>(BlueOf(c)),
                               static_cast<unsigned char>(GreenOf(c)),
                               static_cast<unsigned char>(RedOf(c))});
    }
  }
  return file;
}

class ReducedLoadTest : public testing::Test {
 protected:
  void SetUp() override { RegisterPictureDecoders(); }
  testing_support::TempDir temp_;
};

// Whether the decoder hands rows over as it reads them (PNG, TIFF stored top first), or the
// picture is decoded whole and reduced afterwards (an interlaced PNG, a TIFF stored bottom
// first, Targa), the kept picture is the block means of the full one.
TEST_F(ReducedLoadTest, EveryFormatKeepsTheBlockMeansOfItsFullPicture) {
  const auto picture = Detailed(103, 47);
  const KeepSize keep{20, 9};  // a factor of 5, with partial blocks at the right and bottom
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"PNG", *EncodePng(*picture)},
      {"TIFF in strips of 4 rows",
       ReadBytes(testing_support::WriteTiffFile(temp_.path(), "strips.tif", *picture, 4))},
      {"TIFF stored bottom first",
       ReadBytes(testing_support::WriteTiffFile(temp_.path(), "bottom.tif", *picture, 8,
                                                ORIENTATION_BOTLEFT))},
      {"Targa", TargaFile(*picture)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto full = LoadPictureFromMemory(c.file);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(Pixels(*full), Pixels(*picture));
    const SourcePicture kept = LoadSourcePicture(PictureFile(c.file), {}, keep);
    ASSERT_NE(kept.image, nullptr);
    EXPECT_EQ(kept.width, 103);
    EXPECT_EQ(kept.height, 47);
    EXPECT_EQ(kept.reduction, 5);
    EXPECT_EQ(Pixels(*kept.image), Pixels(*BoxReduce(*full, 5)));
  }
}

TEST_F(ReducedLoadTest, InterlacedPngIsReducedAfterItsLastPass) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const Bytes file = ReadBytes(testing_support::CorpusDir() + "/png/pngsuite/basi2c08.png");
  const auto full = LoadPictureFromMemory(file);
  ASSERT_NE(full, nullptr);
  const SourcePicture kept = LoadSourcePicture(PictureFile(file), {}, KeepSize{8, 8});
  ASSERT_NE(kept.image, nullptr);
  EXPECT_EQ(kept.reduction, 4);
  EXPECT_EQ(Pixels(*kept.image), Pixels(*BoxReduce(*full, 4)));
}

// libjpeg's reduced decode is its own: the kept size is the picture's divided by 1/2, 1/4 or
// 1/8 rounding up, and on smooth colours each kept pixel is near the mean of its block.
TEST_F(ReducedLoadTest, JpegDecodesStraightToHalvings) {
  auto picture = CreateBlankImage(203, 77);
  for (int y = 0; y < 77; ++y) {
    for (int x = 0; x < 203; ++x) picture->row(y)[x] = MakeColour(x, 3 * y, (x + 2 * y) / 2);
  }
  const Bytes file = testing_support::EncodeJpeg(*picture, 95);
  const auto full = LoadPictureFromMemory(file);
  struct Case {
    KeepSize keep;
    int factor;
  };
  for (const Case& c : {Case{{101, 38}, 2}, Case{{50, 19}, 4}, Case{{26, 10}, 8}}) {
    const SourcePicture kept = LoadSourcePicture(PictureFile(file), {}, c.keep);
    ASSERT_NE(kept.image, nullptr);
    EXPECT_EQ(kept.reduction, c.factor);
    EXPECT_EQ(kept.width, 203);
    EXPECT_EQ(kept.height, 77);
    const auto means = BoxReduce(*full, c.factor);
    ASSERT_EQ(kept.image->width(), means->width());
    ASSERT_EQ(kept.image->height(), means->height());
  }
  // 1/8 is the mean of each 8 x 8 block, to within the rounding of the two decodes.
  const SourcePicture eighth = LoadSourcePicture(PictureFile(file), {}, KeepSize{26, 10});
  const auto means = BoxReduce(*full, 8);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 25; ++x) {
      const Colour a = eighth.image->row(y)[x], b = means->row(y)[x];
      EXPECT_NEAR(RedOf(a), RedOf(b), 3) << x << ", " << y;
      EXPECT_NEAR(GreenOf(a), GreenOf(b), 3) << x << ", " << y;
      EXPECT_NEAR(BlueOf(a), BlueOf(b), 3) << x << ", " << y;
    }
  }
}

// A picture that cannot be halved and still keep what is asked, and any load that asks to
// keep nothing in particular, give the very pixels LoadPicture gives, from memory or disk.
TEST_F(ReducedLoadTest, PicturesNotFarLargerLoadAtTheirOwnSize) {
  const auto picture = Detailed(103, 47);
  const std::string path = testing_support::WriteBytesFile(
      temp_.path(), "photo.jpg", testing_support::EncodeJpeg(*picture, 90));
  const auto expected = LoadPicture(path);
  ASSERT_NE(expected, nullptr);
  const std::optional<PictureFile> on_disk = PictureFile::Open(path, {});
  const std::optional<PictureFile> in_memory = PictureFile::Read(path, {});
  ASSERT_TRUE(on_disk && in_memory);
  for (const KeepSize keep : {KeepSize{}, KeepSize{52, 25}, KeepSize{103, 47}}) {
    for (const PictureFile* file : {&*on_disk, &*in_memory}) {
      const SourcePicture loaded = LoadSourcePicture(*file, {}, keep);
      ASSERT_NE(loaded.image, nullptr);
      EXPECT_EQ(loaded.reduction, 1);
      EXPECT_EQ(Pixels(*loaded.image), Pixels(*expected));
    }
  }
}

// The budget is for the picture the file holds, however little of it is kept.
TEST_F(ReducedLoadTest, BudgetAppliesToTheTrueSize) {
  const Bytes file = *EncodePng(*Detailed(103, 47));
  std::string why;
  const SourcePicture loaded =
      LoadSourcePicture(PictureFile(file), PictureLimits{4000}, KeepSize{20, 9}, &why);
  EXPECT_EQ(loaded.image, nullptr);
  EXPECT_EQ(why, "the picture is 103 x 47 pixels, more than the budget of 4000 pixels "
                 "(--max-pixels)");
}

}  // namespace
}  // namespace zarbex
