// PNG decoding rules on pictures written in code with libpng.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/load_picture.h"
#include "support/crafted_files.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;

struct PngRecipe {
  int width = 1;
  int height = 1;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  Bytes samples = {};              // packed rows as stored in the file, 16-bit samples big-endian
  std::vector<png_color> palette = {};  // for colour type 3
  Bytes palette_alpha = {};             // tRNS for colour type 3
  int transparent_grey = -1;       // tRNS for colour type 0
};

void AppendToVector(png_structp png, png_bytep data, std::size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Valid data written by the test itself; libpng aborts the test program should it still fail.
Bytes WritePng(const PngRecipe& recipe) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, AppendToVector, nullptr);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bit_depth, recipe.colour_type,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!recipe.palette.empty()) {
    png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
  }
  if (!recipe.palette_alpha.empty()) {
    png_set_tRNS(png, info, recipe.palette_alpha.data(), static_cast<int>(recipe.palette_alpha.size()),
                 nullptr);
  }
  if (recipe.transparent_grey >= 0) {
    png_color_16 grey{};
    grey.gray = static_cast<png_uint_16>(recipe.transparent_grey);
    png_set_tRNS(png, info, nullptr, 1, &grey);
  }
  png_write_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  Bytes samples = recipe.samples;
  for (int y = 0; y < recipe.height; ++y) rows.push_back(samples.data() + row_bytes * y);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

std::vector<Colour> PixelsOf(const Bytes& file) {
  const auto image = LoadPictureFromMemory(file);
  if (!image) return {};
  return std::vector<Colour>(image->pixels(), image->pixels() + image->pixel_count());
}

struct PngCase {
  const char* name;
  PngRecipe recipe;
  std::vector<Colour> pixels;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngDecodeTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecodeTest, GivesTheExpectedPixels) {
  EXPECT_EQ(PixelsOf(WritePng(GetParam().recipe)), GetParam().pixels);
}

const PngCase kPngCases[] = {
    // 16-bit samples keep their high byte: 0x1280 becomes 0x12.
    {"SixteenBitKeepsTheHighByte",
     {.bit_depth = 16, .samples = {0x12, 0x80, 0x34, 0xFF, 0x56, 0x01}},
     {MakeColour(0x12, 0x34, 0x56)}},
    // Colours under transparent pixels are kept, never blended.
    {"AlphaKeepsTheColourUnderIt",
     {.width = 2, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .samples = {10, 20, 30, 0, 40, 50, 60, 128}},
     {MakeColour(10, 20, 30), MakeColour(40, 50, 60)}},
    {"GreyAlphaSixteenBit",
     {.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA, .bit_depth = 16, .samples = {0xAB, 0xCD, 0, 0}},
     {MakeColour(0xAB, 0xAB, 0xAB)}},
    // A transparency chunk never adds alpha: the palette colours stand as they are.
    {"PaletteWithTransparency",
     {.width = 2, .colour_type = PNG_COLOR_TYPE_PALETTE, .samples = {0, 1},
      .palette = {{200, 100, 50}, {1, 2, 3}}, .palette_alpha = {0, 255}},
     {MakeColour(200, 100, 50), MakeColour(1, 2, 3)}},
    {"PaletteFourBit",
     {.width = 3, .colour_type = PNG_COLOR_TYPE_PALETTE, .bit_depth = 4, .samples = {0x21, 0x00},
      .palette = {{0, 0, 0}, {9, 8, 7}, {250, 251, 252}}},
     {MakeColour(250, 251, 252), MakeColour(9, 8, 7), MakeColour(0, 0, 0)}},
    {"GreyTwoBitWithTransparency",
     {.width = 4, .colour_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 2, .samples = {0x1B},
      .transparent_grey = 3},
     {MakeColour(0, 0, 0), MakeColour(85, 85, 85), MakeColour(170, 170, 170),
      MakeColour(255, 255, 255)}},
    {"GreySixteenBit",
     {.colour_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 16, .samples = {0x12, 0x80}},
     {MakeColour(0x12, 0x12, 0x12)}},
};

INSTANTIATE_TEST_SUITE_P(Rules, PngDecodeTest, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every Adam7 pass lands in place: the interlaced file gives the same pixels as the plain one.
TEST(PngDecodeTest, InterlacedEqualsPlain) {
  struct Kind {
    int colour_type, bit_depth, bytes_per_row;
  };
  constexpr int kWidth = 11, kHeight = 9;
  for (const Kind kind : {Kind{PNG_COLOR_TYPE_RGB, 8, kWidth * 3},
                          Kind{PNG_COLOR_TYPE_RGB_ALPHA, 16, kWidth * 8},
                          Kind{PNG_COLOR_TYPE_GRAY, 1, (kWidth + 7) / 8}}) {
    SCOPED_TRACE(kind.colour_type);
    PngRecipe recipe{.width = kWidth, .height = kHeight, .colour_type = kind.colour_type,
                 .bit_depth = kind.bit_depth};
    for (int i = 0; i < kind.bytes_per_row * kHeight; ++i) {
      recipe.samples.push_back(static_cast<unsigned char>(i * 37 + (i >> 3)));
    }
    const auto plain = PixelsOf(WritePng(recipe));
    recipe.interlaced = true;
    ASSERT_EQ(plain.size(), std::size_t{kWidth * kHeight});
    EXPECT_EQ(PixelsOf(WritePng(recipe)), plain);
  }
}

// A file cut inside its image data keeps the rows before the cut; the rest is black.
TEST(PngDecodeTest, CutFileKeepsEarlierRows) {
  constexpr int kSize = 128;
  PngRecipe recipe{.width = kSize, .height = kSize};
  std::uint32_t noise = 12345;  // incompressible samples, so half the file is about half the rows
  for (int i = 0; i < kSize * kSize * 3; ++i) {
    noise = noise * 1664525u + 1013904223u;
    recipe.samples.push_back(static_cast<unsigned char>(noise >> 24));
  }
  Bytes file = WritePng(recipe);
  const auto whole = PixelsOf(file);
  ASSERT_EQ(whole.size(), std::size_t{kSize * kSize});
  file.resize(file.size() / 2);
  std::string why;
  const auto image = LoadPictureFromMemory(file, {}, &why);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(why.rfind("damaged data after row ", 0), 0u) << why;
  EXPECT_NE(why.find(" of 128: the rest is black (file ends early)"), std::string::npos) << why;
  ASSERT_EQ(image->pixel_count(), whole.size());
  EXPECT_TRUE(std::equal(image->row(0), image->row(1), whole.begin()));
  const Colour* last = image->row(kSize - 1);
  EXPECT_TRUE(std::all_of(last, last + kSize, [](Colour c) { return c == 0; }));
}

// Image data that yields not one row is no picture, rather than a black one.
TEST(PngDecodeTest, NoRowReadIsNoPicture) {
  const struct {
    const char* name;
    Bytes image_data;
  } cases[] = {
      {"Empty", {}},
      {"NotDeflate", {'g', 'a', 'r', 'b', 'a', 'g', 'e', '!', 0x13, 0x37}},
      {"DeflateOfNothing", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = testing_support::PngFile(4, 4, c.image_data);
    std::string why;
    EXPECT_EQ(LoadPictureFromMemory(file, {}, &why), nullptr);
    EXPECT_EQ(why.rfind("damaged data: ", 0), 0u) << why;
  }
}

}  // namespace
}  // namespace zarbex
