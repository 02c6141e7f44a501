// Tests of the Windows Bitmap reader: the corpus rows, and small bitmaps built here for the rules.
#include "imaging/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "imaging/load_picture.h"
#include "support/corpus.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;
using testing_support::CorpusEntry;

// ---------------------------------------------------------------------------------------------
// Corpus

std::vector<CorpusEntry> BitmapRows() {
  // Only corpus entries under bmp/ become rows; rfind from position 0 tests just the prefix.
  std::vector<CorpusEntry> rows;
  for (auto& entry : testing_support::ReadCorpus()) {
    if (entry.path.rfind("bmp/", 0) == 0) rows.push_back(std::move(entry));
  }
  // Without the corpus one row stands in, to be reported as skipped.
  if (rows.empty()) rows.emplace_back();
  return rows;
}

// A file that can't be opened reads as empty, which the corpus test then asserts against.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Through the loader, which hands every file starting "BM" to the bitmap decoder alone.
std::unique_ptr<RasterImage> ReadBitmap(const Bytes& file, std::string* why = nullptr,
                                        const PictureLimits& limits = {}) {
  return LoadPictureFromMemory(file, limits, why);
}

class BitmapCorpusTest : public ::testing::TestWithParam<CorpusEntry> {};

// Decodes to the reference, or refuses where the row allows it.
TEST_P(BitmapCorpusTest, MatchesReference) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const CorpusEntry& entry = GetParam();
  const Bytes file = ReadFile(testing_support::CorpusDir() + "/" + entry.path);
  ASSERT_FALSE(file.empty()) << entry.path;
  std::string why;
  const auto image = ReadBitmap(file, &why);
  // An entry with no reference hash is one the reader must refuse, and the reader must say why.
  if (entry.sha256.empty()) {
    EXPECT_EQ(image, nullptr) << entry.path << " must be refused";
    EXPECT_FALSE(why.empty());
    return;
  }
  // Notes marked open: or unsure: allow a refusal; any other entry must decode.
  const bool may_refuse = Contains(entry.note, "open:") || Contains(entry.note, "unsure:");
  if (!image) {
    EXPECT_TRUE(may_refuse) << entry.path << " refused: " << why;
    return;
  }
  EXPECT_EQ(image->width(), entry.width) << entry.path;
  EXPECT_EQ(image->height(), entry.height) << entry.path;
  const std::string hash = testing_support::RasterSha256(*image);
  // A decode that differs from the reference still passes if its hash is among the entry's
  // accepted alternatives.
  const bool alternative =
      std::find(entry.accepted_alternatives.begin(), entry.accepted_alternatives.end(), hash) !=
      entry.accepted_alternatives.end();
  EXPECT_TRUE(hash == entry.sha256 || alternative) << entry.path << " decodes differently";
}

std::string RowName(const ::testing::TestParamInfo<CorpusEntry>& info) {
  if (info.param.path.empty()) return std::string("NoCorpus");
  // Drops the bmp/ prefix and turns every character that is not a letter or digit into an
  // underscore, as gtest requires of parameter names: bmp/a-b.bmp gives a_b_bmp.
  std::string name = info.param.path.substr(4);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BitmapCorpusTest, ::testing::ValuesIn(BitmapRows()), RowName);

// ---------------------------------------------------------------------------------------------
// Bitmaps built in code

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  // Written little-endian, as every field in a bitmap header is stored.
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// Describes one bitmap for Build. Left unset, the fields give a 1 x 1 24-bit file with a 40-byte
// header and no compression, masks or colour table.
struct Recipe {
  int header_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: top-down
  int bpp = 24;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  std::vector<Colour> palette;
  std::vector<std::uint32_t> masks;  // inside headers of 52 bytes and more, else after the header
  Bytes pixels;
  std::optional<std::uint32_t> pixel_offset;  // default: right after the colour table

  // Each setter returns the recipe so calls chain, as in Recipe().Width(3).Bpp(16).
  Recipe& Header(int v) {
    header_size = v;
    return *this;
  }
  Recipe& Width(std::int32_t v) {
    width = v;
    return *this;
  }
  Recipe& Height(std::int32_t v) {
    height = v;
    return *this;
  }
  Recipe& Bpp(int v) {
    bpp = v;
    return *this;
  }
  Recipe& Compression(std::uint32_t v) {
    compression = v;
    return *this;
  }
  Recipe& ColoursUsed(std::uint32_t v) {
    colours_used = v;
    return *this;
  }
  Recipe& Palette(std::vector<Colour> v) {
    palette = std::move(v);
    return *this;
  }
  Recipe& Masks(std::vector<std::uint32_t> v) {
    masks = std::move(v);
    return *this;
  }
  Recipe& Pixels(Bytes v) {
    pixels = std::move(v);
    return *this;
  }
  Recipe& PixelOffset(std::uint32_t v) {
    pixel_offset = v;
    return *this;
  }
};

// Lays out the 14-byte file header, the info header, any masks that follow it, the colour table,
// and then the pixels. The default recipe puts the pixels at 14 + 40 = 54. A 12-byte header with
// four 3-byte entries puts them at 26 + 12 = 38.
Bytes Build(const Recipe& s) {
  const std::size_t entry = s.header_size == 12 ? 3 : 4;
  // From 52 bytes on, the header itself has room for the masks at offset 54, right after its
  // 40-byte part. In that case the masks add nothing to where the table starts.
  const bool masks_inside = s.header_size >= 52;
  const std::size_t table_start = 14 + s.header_size + (masks_inside ? 0 : 4 * s.masks.size());
  const std::size_t offset = table_start + entry * s.palette.size();
  // The buffer is zero-filled, so any field this function does not write reads as 0.
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  // Overriding the offset lets a case point the pixel data past the file or into the header, as
  // two refuse cases do.
  Put32(b, 10, s.pixel_offset.value_or(static_cast<std::uint32_t>(offset)));
  Put32(b, 14, s.header_size);
  // The 12-byte core header holds 16-bit width and height, so a negative height is written as its
  // low 16 bits.
  if (s.header_size == 12) {
    Put16(b, 18, s.width);
    Put16(b, 20, s.height);
    Put16(b, 22, 1);
    Put16(b, 24, s.bpp);
  } else {
    Put32(b, 18, s.width);
    Put32(b, 22, s.height);
    Put16(b, 26, 1);
    Put16(b, 28, s.bpp);
    // A field is written only when the header is long enough to hold it. Compression sits at file
    // bytes 30 to 33, the header's bytes 16 to 19, so it needs a 20-byte header. The colours-used
    // count, at 46 to 49, needs 36. A 16-byte header gets neither field.
    if (s.header_size >= 20) Put32(b, 30, s.compression);
    if (s.header_size >= 36) Put32(b, 46, s.colours_used);
  }
  const std::size_t mask_at = masks_inside ? 54 : 14 + s.header_size;
  for (std::size_t i = 0; i < s.masks.size(); ++i) Put32(b, mask_at + 4 * i, s.masks[i]);
  for (std::size_t i = 0; i < s.palette.size(); ++i) {
    // Table entries are stored blue, green, red; the fourth byte of a 4-byte entry stays 0.
    b[table_start + entry * i] = BlueOf(s.palette[i]);
    b[table_start + entry * i + 1] = GreenOf(s.palette[i]);
    b[table_start + entry * i + 2] = RedOf(s.palette[i]);
  }
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  // The file-size field is written last, once the pixels have been appended.
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

constexpr Colour kRed = MakeColour(255, 0, 0);
constexpr Colour kGreen = MakeColour(0, 255, 0);
constexpr Colour kBlue = MakeColour(0, 0, 255);
constexpr Colour kWhite = MakeColour(255, 255, 255);
// Black is also what the cases below expect for indices past the colour table and for pixels a
// run-length stream never reaches.
constexpr Colour kBlack = 0;
const std::vector<Colour> kFour = {kRed, kGreen, kBlue, kWhite};

struct Picture {
  int width;
  int height;
  std::vector<Colour> pixels;  // top row first
};

struct DecodeCase {
  const char* name;
  Recipe recipe;
  Picture expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// RLE codes for a 4x3 8-bit picture, bottom row first in the stream.
Bytes Rle8DeltaAndEarlyEnd() {
  return {
      2, 0,              // bottom row: two red
      0, 2, 1, 1,        // delta: right 1, up 1 -> (3, 1)
      1, 1,              // one green at x 3 of the middle row
      0, 0,              // end of line: top row
      0, 3, 2, 3, 0, 0,  // absolute: blue, white, red, then a pad byte
                         // no end-of-bitmap code: the data simply stops
  };
}

// Rows are stored bottom first unless the height is negative, and each row is padded to four
// bytes. In TwentyFourBitBottomUpWithPadding, the first stored row is bytes 0, 0, 255 (blue,
// green, red order, so red) plus one pad byte, and it is the bottom row. The second stored row is
// blue, so read top first the picture is blue, then red. In OneBitPackedFromTheHighBit, 0xA5 is
// 1010 0101, and the ninth pixel is the top bit of 0x80.
const DecodeCase kDecodeCases[] = {
    {"FiveBitMaximumWidensTo255",
     Recipe()
         .Width(3)
         .Bpp(16)
         .Compression(3)
         .Masks({0xF800, 0x07E0, 0x001F})
         .Pixels({0xFF, 0xFF, 0x1F, 0x00, 0x20, 0x84, 0, 0}),
     // 0x8420: red 16 -> 132, green 33 -> 134, blue 0
     {3, 1, {kWhite, kBlue, MakeColour(132, 134, 0)}}},
    {"Default16BitIs555",
     Recipe().Width(2).Bpp(16).Pixels({0x00, 0x7C, 0xFF, 0xFF}),
     {2, 1, {kRed, kWhite}}},
    {"WideEmptyAndFullWordMasks",
     // red: 10 bits, green: no bits (always 0), blue: all 32 bits
     Recipe()
         .Width(2)
         .Bpp(32)
         .Compression(3)
         .Masks({0x3FF00000, 0, 0xFFFFFFFF})
         .Pixels({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x20}),
     {2, 1, {MakeColour(255, 0, 255), MakeColour(128, 0, 32)}}},
    {"AlphaBitFieldsDropAlpha",
     Recipe()
         .Width(1)
         .Bpp(32)
         .Compression(6)
         .Masks({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000})
         .Pixels({0x30, 0x20, 0x10, 0x00}),
     {1, 1, {MakeColour(0x10, 0x20, 0x30)}}},
    {"V5HeaderMasksAndTopDown",
     Recipe()
         .Header(124)
         .Width(1)
         .Height(-2)
         .Bpp(32)
         .Compression(3)
         .Masks({0x000000FF, 0x0000FF00, 0x00FF0000})
         .Pixels({0xFF, 0, 0, 0, 0, 0, 0xFF, 0}),
     {1, 2, {kRed, kBlue}}},
    {"Plain32BitIgnoresFourthByte",
     Recipe().Width(1).Bpp(32).Pixels({0x30, 0x20, 0x10, 0x99}),
     {1, 1, {MakeColour(0x10, 0x20, 0x30)}}},
    {"TwentyFourBitBottomUpWithPadding",
     Recipe().Width(1).Height(2).Pixels({0, 0, 255, 0, 255, 0, 0, 0}),
     {1, 2, {kBlue, kRed}}},
    {"OneBitPackedFromTheHighBit",
     Recipe().Width(9).Bpp(1).Palette({kBlack, kWhite}).Pixels({0xA5, 0x80, 0, 0}),
     {9, 1, {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite, kWhite}}},
    {"TwoBitIndices",
     Recipe().Width(5).Bpp(2).Palette(kFour).Pixels({0x1B, 0xC0, 0, 0}),
     {5, 1, {kRed, kGreen, kBlue, kWhite, kWhite}}},
    {"FourBitTopDown",
     Recipe().Width(3).Height(-2).Bpp(4).Palette(kFour).Pixels({0x01, 0x20, 0, 0, 0x33, 0x30, 0, 0}),
     {3, 2, {kRed, kGreen, kBlue, kWhite, kWhite, kWhite}}},
    {"ShortColourTableLeavesLaterIndicesBlack",
     Recipe().Width(4).Bpp(8).ColoursUsed(2).Palette({kRed, kGreen}).Pixels({0, 1, 2, 255}),
     {4, 1, {kRed, kGreen, kBlack, kBlack}}},
    {"TableCutByThePixelOffset",
     // the header promises 256 entries, the pixel data starts after two
     Recipe().Width(3).Bpp(8).Palette({kRed, kGreen}).Pixels({0, 1, 2, 0}),
     {3, 1, {kRed, kGreen, kBlack}}},
    {"CoreHeaderThreeByteEntries",
     Recipe().Header(12).Width(2).Bpp(4).Palette(kFour).Pixels({0x32, 0, 0, 0}),
     {2, 1, {kWhite, kBlue}}},
    {"ShortOs2HeaderReadsNoLaterFields",
     Recipe().Header(16).Width(2).Bpp(1).Palette({kBlue, kGreen}).Pixels({0x40, 0, 0, 0}),
     {2, 1, {kBlue, kGreen}}},
    {"LastRowWithoutPadding",
     Recipe().Width(1).Height(2).Bpp(8).Palette({kRed, kBlue}).Pixels({1, 0, 0, 0, 0}),
     {1, 2, {kRed, kBlue}}},
    {"Rle8DeltaEndOfLineAndEarlyEnd",
     Recipe().Width(4).Height(3).Bpp(8).Compression(1).Palette(kFour).Pixels(Rle8DeltaAndEarlyEnd()),
     {4,
      3,
      {kBlue, kWhite, kRed, kBlack,     // top
       kBlack, kBlack, kBlack, kGreen,  // middle: only the pixel after the delta
       kRed, kRed, kBlack, kBlack}}},   // bottom
    {"Rle8EndOfBitmapAndRunsClippedToTheRow",
     Recipe().Width(3).Height(2).Bpp(8).Compression(1).Palette(kFour).Pixels(
         {5, 1, 0, 0, 1, 2, 0, 1, 9, 3}),
     {3, 2, {kBlue, kBlack, kBlack, kGreen, kGreen, kGreen}}},
    {"Rle4RunsAlternateNibblesAndAbsoluteIsPadded",
     Recipe().Width(5).Height(2).Bpp(4).Compression(2).Palette(kFour).Pixels(
         {5, 0x01, 0, 0, 0, 3, 0x23, 0x10, 0, 1}),
     {5, 2, {kBlue, kWhite, kGreen, kBlack, kBlack, kRed, kGreen, kRed, kGreen, kRed}}},
    {"RleDeltaPastTheTopStops",
     Recipe().Width(2).Height(2).Bpp(8).Compression(1).Palette(kFour).Pixels(
         {1, 3, 0, 2, 0, 5, 2, 2}),
     {2, 2, {kBlack, kBlack, kWhite, kBlack}}},
    {"RleAbsoluteCutByTheEndOfFile",
     Recipe().Width(4).Height(1).Bpp(8).Compression(1).Palette(kFour).Pixels({0, 4, 1, 2}),
     {4, 1, {kGreen, kBlue, kBlack, kBlack}}},
};

class BitmapDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// A refusal fails the test at once and shows the reader's reason. Otherwise the test checks the
// size, then every pixel, top row first.
TEST_P(BitmapDecodeTest, GivesTheExpectedPixels) {
  const DecodeCase& c = GetParam();
  std::string why;
  const auto image = ReadBitmap(Build(c.recipe), &why);
  ASSERT_NE(image, nullptr) << why;
  ASSERT_EQ(image->width(), c.expected.width);
  ASSERT_EQ(image->height(), c.expected.height);
  EXPECT_EQ(std::vector<Colour>(image->pixels(), image->pixels() + image->pixel_count()),
            c.expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Rules, BitmapDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
  const char* name;
  Bytes file;
  const char* reason;  // part of the reason given
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

// Builds a valid 1 x 1 file and overwrites only its header-size field, so that field alone is at
// fault.
Bytes WithHeaderSize(std::uint32_t size) {
  Bytes b = Build(Recipe().Width(1).Pixels({0, 0, 0, 0}));
  Put32(b, 14, size);
  return b;
}

// Takes the bytes by value and keeps the first size of them.
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// 2 x 2 at 24 bits: each row is 6 bytes padded to 8, 16 bytes in all, after a 54-byte start.
// Cutting at 54 + 12 therefore leaves the second row 4 bytes short.
const Recipe kSmall24 = Recipe().Width(2).Height(2).Pixels(Bytes(16, 0x80));

// Each reason is a fragment the message must contain. For MinimumIntHeight, the size shown is
// 2147483648, the magnitude of INT32_MIN, which fits in no int32.
const RefuseCase kRefuseCases[] = {
    {"Empty", {}, "empty"},
    {"OneByte", {'B'}, "not a picture"},
    {"NotBM", {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, "not a picture"},
    {"BMOnly", {'B', 'M'}, "Windows Bitmap: file too short"},
    {"HeaderCutShort", Cut(Build(kSmall24), 30), "header cut short"},
    {"UnknownHeaderSize", WithHeaderSize(66), "header size 66"},
    {"HugeHeaderSize", WithHeaderSize(0xFFFFFFFF), "header size"},
    {"ZeroWidth", Build(Recipe().Width(0).Pixels({0, 0, 0, 0})), "size of 0 x 1 pixels"},
    {"NegativeWidth", Build(Recipe().Width(-1).Pixels({0, 0, 0, 0})), "size of -1 x 1 pixels"},
    {"ZeroHeight", Build(Recipe().Width(1).Height(0).Pixels({0, 0, 0, 0})), "size of 1 x 0 pixels"},
    {"MinimumIntHeight", Build(Recipe().Width(1).Height(INT32_MIN).Pixels({0, 0, 0, 0})),
     "1 x 2147483648 pixels, more than the budget"},
    {"WidthOver32767", Build(Recipe().Width(32768).Pixels(Bytes(98304, 0))),
     "wider or taller than 32767"},
    {"HugeBothWaysTinyFile", Build(Recipe().Width(32767).Height(32767).Bpp(32).Pixels(Bytes(64, 0))),
     "more than the budget"},
    {"CutShortWithinTheBudget", Build(Recipe().Width(5000).Height(5000).Bpp(32).Pixels(Bytes(64, 0))),
     "cut short"},
    {"HugeRowOverflowsNothing", Build(Recipe().Width(0x7FFFFFFF).Height(0x7FFFFFFF).Bpp(32)),
     "more than the budget"},
    {"TruncatedPixelData", Cut(Build(kSmall24), 54 + 12), "cut short"},
    {"BitCountZero", Build(Recipe().Bpp(0).Pixels({0, 0, 0, 0})), "bit count 0"},
    {"BitCount64", Build(Recipe().Bpp(64).Pixels(Bytes(8, 0))), "bit count 64"},
    {"BitCount3", Build(Recipe().Bpp(3).Pixels({0, 0, 0, 0})), "bit count 3"},
    {"BitFieldsAt8Bits", Build(Recipe().Bpp(8).Compression(3).Masks({1, 2, 4})), "bit-fields"},
    {"MasksCutShort", Cut(Build(Recipe().Bpp(16).Compression(3).Masks({1, 2, 4})), 60),
     "masks cut short"},
    {"Rle8At4Bits", Build(Recipe().Bpp(4).Compression(1).Pixels({0, 1})), "run-length"},
    {"TopDownRle", Build(Recipe().Height(-1).Bpp(8).Compression(1).Pixels({0, 1})),
     "top-down run-length"},
    {"EmbeddedJpeg", Build(Recipe().Bpp(0).Compression(4).Pixels({0xFF, 0xD8})), "JPEG"},
    {"EmbeddedPng", Build(Recipe().Bpp(0).Compression(5).Pixels({0x89, 'P'})), "PNG"},
    {"Os2Huffman", Build(Recipe().Header(64).Bpp(1).Compression(3).Pixels({0, 0})), "Huffman"},
    {"Os2Rle24", Build(Recipe().Header(64).Compression(4).Pixels({0, 1})), "RLE24"},
    {"UnknownCompression", Build(Recipe().Compression(11).Pixels({0, 0, 0, 0})), "compression 11"},
    {"PaletteCountPastTheFile",
     Build(Recipe().Bpp(8).ColoursUsed(0xFFFFFFFF).Palette({kRed}).Pixels({0, 0, 0, 0})),
     "palette size"},
    {"PixelOffsetPastTheFile", Build(Recipe().Pixels({0, 0, 0, 0}).PixelOffset(0x7FFFFFFF)),
     "offset"},
    {"PixelOffsetInsideTheHeader", Build(Recipe().Pixels({0, 0, 0, 0}).PixelOffset(20)), "offset"},
};

class BitmapRefuseTest : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(BitmapRefuseTest, GivesNoneWithAReason) {
  const RefuseCase& c = GetParam();
  std::string why;
  EXPECT_EQ(ReadBitmap(c.file, &why), nullptr);
  EXPECT_TRUE(Contains(why, c.reason)) << "reason: " << why;
  // Asked again with no place for a reason, the reader must still refuse.
  EXPECT_EQ(ReadBitmap(c.file), nullptr);  // no reason asked for
}

INSTANTIATE_TEST_SUITE_P(Rules, BitmapRefuseTest, ::testing::ValuesIn(kRefuseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits are checked against the header, before the picture is allocated: a run-length
// file of a few bytes may claim the largest picture there is.
TEST(BitmapReaderTest, RefusesAPictureBeyondTheLimitsBeforeDecodingIt) {
  PictureLimits limits;
  // 2^22 = 4194304 pixels, the figure the message must quote.
  limits.max_pixels = std::int64_t{1} << 22;
  const Bytes huge_rle = Build(
      Recipe().Width(32767).Height(32767).Bpp(8).Compression(1).Palette(kFour).Pixels({0, 1}));
  std::string why;
  EXPECT_EQ(ReadBitmap(huge_rle, &why, limits), nullptr);
  EXPECT_TRUE(Contains(why, "32767 x 32767 pixels, more than the budget of 4194304 pixels"))
      << "reason: " << why;

  // kSmall24 has exactly 4 pixels. A limit of 4 lets it through and a limit of 3 refuses it, so a
  // picture exactly at the limit is allowed.
  limits.max_pixels = 4;
  EXPECT_NE(ReadBitmap(Build(kSmall24), nullptr, limits), nullptr);
  limits.max_pixels = 3;
  EXPECT_EQ(ReadBitmap(Build(kSmall24), nullptr, limits), nullptr);
}

// Every prefix of a few valid files, and each with one header byte damaged in turn: the reader
// must give an image of a valid size or none, without reading outside the file (the sanitiser
// build shows that part).
TEST(BitmapReaderTest, SurvivesEveryCutAndDamagedHeaderByte) {
  std::vector<Bytes> samples;
  // Every decode case's file is a sample, so each layout rule is both cut and damaged.
  for (const DecodeCase& c : kDecodeCases) samples.push_back(Build(c.recipe));
  for (const Bytes& sample : samples) {
    // Every prefix is tried, from empty to the whole file.
    for (std::size_t size = 0; size <= sample.size(); ++size) {
      const Bytes cut(sample.begin(), sample.begin() + size);
      const auto image = ReadBitmap(cut);
      if (image) {
        // A prefix that does decode must still have at least one pixel.
        EXPECT_GE(image->pixel_count(), 1u);
      }
    }
    // Bytes from just after BM up to the 70th are damaged, covering the headers and the early
    // tables. Each byte takes five values: both extremes, one, and the two sides of the
    // signed-byte boundary.
    for (std::size_t at = 2; at < std::min<std::size_t>(sample.size(), 70); ++at) {
      // Damaged sizes could ask for a legitimately huge run-length picture.
      if (at >= 18 && at < 26) continue;
      for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        Bytes damaged = sample;
        damaged[at] = value;
        const auto image = ReadBitmap(damaged);
        if (image) {
          // A damaged file may still decode, but never wider than the largest dimension a raster
          // allows.
          EXPECT_LE(image->width(), RasterImage::kMaxDimension);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zarbex
