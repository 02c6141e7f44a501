// TIFF files as libtiff reads them: strips that fail give the rows before the damage, or none
// when nothing can be read; tiles of any size; strips too large to decode whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/box_reducer.h"
#include "imaging/load_picture.h"
#include "support/crafted_files.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

using testing_support::Bytes;
using testing_support::TiffFile;

constexpr std::uint16_t kPackBits = 32773;

// PackBits: a header byte n below 128 copies the next n + 1 bytes; 128 does nothing.
const Bytes kTwoRowsOfFour = {3, 10, 20, 30, 40, 3, 50, 60, 70, 80};
const Bytes kNoData = {128};

// The file with its one strip said to start far beyond its end.
Bytes WithStripOutsideTheFile(Bytes file) {
  const std::size_t directory = file[4] | file[5] << 8 | file[6] << 16 | std::size_t{file[7]} << 24;
  const std::size_t strip_offsets = directory + 2 + 12 * 5 + 8;  // the sixth entry's value
  for (int i = 0; i < 4; ++i) file[strip_offsets + i] = 0x7F;
  return file;
}

TEST(TiffDecodeTest, StripsGiveTheirRows) {
  std::string why;
  const auto image =
      LoadPictureFromMemory(TiffFile(4, 2, kPackBits, 2, {kTwoRowsOfFour}), {}, &why);
  ASSERT_NE(image, nullptr) << why;
  EXPECT_EQ(why, "");
  std::vector<int> greys;
  for (std::size_t i = 0; i < image->pixel_count(); ++i) greys.push_back(RedOf(image->pixels()[i]));
  EXPECT_EQ(greys, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
}

// A damaged strip after a good one keeps the good rows and says what went wrong.
TEST(TiffDecodeTest, DamageAfterTheFirstStripKeepsItsRows) {
  std::string why;
  const auto image =
      LoadPictureFromMemory(TiffFile(4, 4, kPackBits, 2, {kTwoRowsOfFour, kNoData}), {}, &why);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(why.rfind("damaged data: ", 0), 0u) << why;
  EXPECT_EQ(RedOf(image->pixels()[0]), 10);
  EXPECT_EQ(RedOf(image->pixels()[7]), 80);
}

TEST(TiffDecodeTest, StripOutsideTheFileIsNoPicture) {
  const Bytes file = WithStripOutsideTheFile(TiffFile(4, 2, kPackBits, 2, {kTwoRowsOfFour}));
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(file, {}, &why), nullptr);
  EXPECT_EQ(why.rfind("damaged data: ", 0), 0u) << why;
}

// Files in which no strip gives a row: libtiff's RGBA reader, told not to stop at errors, makes
// a flat picture of them, which would be a failure shown as success.
TEST(TiffDecodeTest, NoStripGivingARowIsNoPicture) {
  for (const std::vector<Bytes>& strips : {std::vector<Bytes>{kNoData}, std::vector<Bytes>{kNoData, kNoData}}) {
    const auto height = static_cast<std::uint32_t>(2 * strips.size());
    std::string why;
    EXPECT_EQ(LoadPictureFromMemory(TiffFile(4, height, kPackBits, 2, strips), {}, &why), nullptr);
    EXPECT_EQ(why.rfind("damaged data", 0), 0u) << why;
  }
  // A strip that fails part of the way keeps the rows before the fault.
  std::string why;
  const auto image = LoadPictureFromMemory(TiffFile(4, 4, kPackBits, 4, {kTwoRowsOfFour}), {}, &why);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(why.rfind("damaged data", 0), 0u) << why;
  EXPECT_EQ(RedOf(image->pixels()[7]), 80);
}

std::vector<Colour> PixelsOf(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

std::unique_ptr<RasterImage> Varied(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour((x * 13 + y) & 255, (y * 7 + x * x) & 255, (x ^ y) & 255);
    }
  }
  return image;
}

struct TileCase {
  const char* name;
  int tile_width, tile_height;
  bool grey;
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class TiledTiffTest : public ::testing::TestWithParam<TileCase> {};

// Uncompressed tiles of every size load from disk, where libtiff reads them through its own
// buffer, as they do from memory, where it maps them.
TEST_P(TiledTiffTest, LoadsFromDiskAndMemory) {
  const TileCase& c = GetParam();
  const auto picture = Varied(40, 50);
  std::vector<Colour> expected = PixelsOf(*picture);
  if (c.grey) {
    for (Colour& colour : expected) colour = MakeColour(RedOf(colour), RedOf(colour), RedOf(colour));
  }
  testing_support::TempDir dir;
  const std::string path =
      testing_support::WriteTiledTiffFile(dir.path(), "tiled.tif", *picture, c.tile_width,
                                          c.tile_height, c.grey);
  std::string why;
  const auto from_disk = LoadPicture(path, {}, &why);
  ASSERT_NE(from_disk, nullptr) << why;
  EXPECT_EQ(why, "");
  EXPECT_EQ(PixelsOf(*from_disk), expected);
  std::ifstream in(path, std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto from_memory = LoadPictureFromMemory(file);
  ASSERT_NE(from_memory, nullptr);
  EXPECT_EQ(PixelsOf(*from_memory), expected);
}

INSTANTIATE_TEST_SUITE_P(Tiles, TiledTiffTest,
                         ::testing::Values(TileCase{"Rgb16x16", 16, 16, false},
                                           TileCase{"Rgb16x32", 16, 32, false},
                                           TileCase{"Rgb48x48", 48, 48, false},
                                           TileCase{"Grey16x16", 16, 16, true},
                                           TileCase{"Rgb32x32", 32, 32, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 16-bit RGBA TIFF with unassociated alpha, all in one Deflate strip of 8 bytes a pixel, in
// the given orientation; its colours vary everywhere and its alpha across.
std::string WriteOneStripTiff(const std::filesystem::path& dir, int width, int height,
                              std::uint16_t orientation) {
  const std::string path = (dir / ("strip" + std::to_string(orientation) + ".tif")).string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
  std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t* p = &row[static_cast<std::size_t>(x) * 4];
      p[0] = static_cast<std::uint16_t>(x * 131 + y * 17);
      p[1] = static_cast<std::uint16_t>(y * 257);
      p[2] = static_cast<std::uint16_t>((x ^ y) * 65);
      p[3] = static_cast<std::uint16_t>(65535 - x * 60);
    }
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
  return path;
}

// What libtiff's RGBA reader makes of the whole file, top row first, as Colours.
std::vector<Colour> RgbaReaderPixels(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tiff);
  std::vector<Colour> pixels;
  for (std::uint32_t v : raster) pixels.push_back(v & 0x00FFFFFFu);
  return pixels;
}

// Strips that decode to more than 4 MiB are decoded a row at a time, as they are asked for,
// with the same pixels as libtiff's RGBA reader in every orientation, whole or reduced.
TEST(TiffDecodeTest, LargeStripsGiveTheRgbaReadersPixels) {
  constexpr int kWidth = 800, kHeight = 660;  // 8 bytes a pixel: a strip of 4.2 MB
  testing_support::TempDir dir;
  for (const std::uint16_t orientation :
       {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT, ORIENTATION_TOPRIGHT}) {
    SCOPED_TRACE(orientation);
    const std::string path = WriteOneStripTiff(dir.path(), kWidth, kHeight, orientation);
    std::string why;
    const auto image = LoadPicture(path, {}, &why);
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(why, "");
    const std::vector<Colour> expected = RgbaReaderPixels(path);
    EXPECT_TRUE(PixelsOf(*image) == expected);
    if (orientation != ORIENTATION_TOPLEFT) continue;
    const auto file = PictureFile::Open(path, {});
    ASSERT_TRUE(file.has_value());
    const SourcePicture reduced = LoadSourcePicture(*file, {}, {100, 100});
    ASSERT_NE(reduced.image, nullptr);
    EXPECT_EQ(reduced.reduction, 6);
    const auto whole = RasterImage::Create(kWidth, kHeight);
    std::copy(expected.begin(), expected.end(), whole->pixels());
    EXPECT_TRUE(PixelsOf(*reduced.image) == PixelsOf(*BoxReduce(*whole, 6)));
  }
}

// Damage in a large strip keeps the rows before it; a strip that gives no row is no picture.
TEST(TiffDecodeTest, DamageInALargeStrip) {
  testing_support::TempDir dir;
  const std::string path = WriteOneStripTiff(dir.path(), 800, 660, ORIENTATION_TOPLEFT);
  std::ifstream in(path, std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The strip's byte count halved: its data ends part of the way down.
  const auto little = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | file[at + i];
    return v;
  };
  const std::size_t directory = little(4, 4);
  Bytes cut = file;
  for (std::uint32_t entry = 0; entry < little(directory, 2); ++entry) {
    const std::size_t at = directory + 2 + 12 * entry;
    if (little(at, 2) != TIFFTAG_STRIPBYTECOUNTS) continue;
    const std::uint32_t half = little(at + 8, 4) / 2;
    for (int i = 0; i < 4; ++i) cut[at + 8 + i] = static_cast<unsigned char>(half >> (8 * i));
  }
  std::string why;
  const auto image = LoadPictureFromMemory(cut, {}, &why);
  ASSERT_NE(image, nullptr) << why;
  EXPECT_EQ(why.rfind("damaged data", 0), 0u) << why;
  EXPECT_EQ(image->row(0)[5], RgbaReaderPixels(path)[5]);
  EXPECT_EQ(image->row(659)[5], 0u);

  Bytes garbage = file;
  std::fill(garbage.begin() + 8, garbage.begin() + 1000, 0xFF);
  EXPECT_EQ(LoadPictureFromMemory(garbage, {}, &why), nullptr);
  EXPECT_EQ(why.rfind("damaged data", 0), 0u) << why;
}

}  // namespace
}  // namespace zarbex
