// Targa decoding rules on small files built in code.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "imaging/load_picture.h"
#include "support/corpus.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;

struct Header {
  int type = 2;
  int width = 2;
  int height = 2;
  int depth = 24;
  int descriptor = 0x20;
  int id_length = 0;
  int map_length = 0;
  int map_entry_bits = 0;
};

// The 18-byte header followed by the ID field and colour map (both filled with 0xEE, which
// must never show up in a picture) and the given pixel data.
Bytes Targa(const Header& h, std::initializer_list<int> data) {
  Bytes file = {static_cast<unsigned char>(h.id_length), static_cast<unsigned char>(h.map_length ? 1 : 0),
                static_cast<unsigned char>(h.type), 0, 0,
                static_cast<unsigned char>(h.map_length & 0xFF),
                static_cast<unsigned char>(h.map_length >> 8),
                static_cast<unsigned char>(h.map_entry_bits), 0, 0, 0, 0,
                static_cast<unsigned char>(h.width & 0xFF), static_cast<unsigned char>(h.width >> 8),
                static_cast<unsigned char>(h.height & 0xFF), static_cast<unsigned char>(h.height >> 8),
                static_cast<unsigned char>(h.depth), static_cast<unsigned char>(h.descriptor)};
  const int map_bytes = h.map_length * ((h.map_entry_bits + 7) / 8);
  file.insert(file.end(), h.id_length + map_bytes, 0xEE);
  for (int b : data) file.push_back(static_cast<unsigned char>(b));
  return file;
}

std::vector<Colour> PixelsOf(const Bytes& file, int width, int height) {
  const auto image = LoadPictureFromMemory(file);
  if (!image) return {};
  EXPECT_EQ(image->width(), width);
  EXPECT_EQ(image->height(), height);
  return std::vector<Colour>(image->pixels(), image->pixels() + image->pixel_count());
}

// Four distinct pixels; stored as blue, green, red.
constexpr Colour kA = MakeColour(1, 2, 3), kB = MakeColour(4, 5, 6), kC = MakeColour(7, 8, 9),
                 kD = MakeColour(10, 11, 12);
constexpr Colour kBlack = 0;

struct TgaCase {
  const char* name;
  Bytes file;
  int width, height;
  std::vector<Colour> pixels;  // top row first
};

void PrintTo(const TgaCase& c, std::ostream* os) { *os << c.name; }

class TgaDecodeTest : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaDecodeTest, GivesTheExpectedPixels) {
  const TgaCase& c = GetParam();
  EXPECT_EQ(PixelsOf(c.file, c.width, c.height), c.pixels);
}

const TgaCase kTgaCases[] = {
    {"RawTopFirst", Targa({.descriptor = 0x20}, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}), 2, 2,
     {kA, kB, kC, kD}},
    {"RawBottomFirst", Targa({.descriptor = 0x00}, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}), 2,
     2, {kC, kD, kA, kB}},
    // Bit 4 (right to left) is not honoured: pixels keep their stored order.
    {"RawRightToLeftBitIgnored", Targa({.descriptor = 0x30}, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}),
     2, 2, {kA, kB, kC, kD}},
    {"RunLengthTopFirst",
     Targa({.type = 10, .descriptor = 0x20}, {0x03, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}), 2, 2,
     {kA, kB, kC, kD}},
    {"RunLengthBottomFirst",
     Targa({.type = 10, .descriptor = 0x00}, {0x01, 3, 2, 1, 6, 5, 4, 0x81, 9, 8, 7}), 2, 2,
     {kC, kC, kA, kB}},
    {"ThirtyTwoBitsSkipTheFourthByte",
     Targa({.width = 2, .height = 1, .depth = 32}, {3, 2, 1, 0xFF, 6, 5, 4, 0x00}), 2, 1, {kA, kB}},
    {"SixteenBitValues",
     Targa({.width = 5, .height = 1, .depth = 16},
           {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0x00, 0x80}),
     5, 1,
     {MakeColour(248, 248, 248), MakeColour(0, 0, 248), MakeColour(0, 248, 0),
      MakeColour(248, 0, 0), kBlack}},
    {"IdFieldAndColourMapSkipped",
     Targa({.width = 1, .height = 1, .id_length = 3, .map_length = 2, .map_entry_bits = 15},
           {3, 2, 1}),
     1, 1, {kA}},
    {"TwentyFourBitColourMapSkipped",
     Targa({.width = 1, .height = 1, .map_length = 3, .map_entry_bits = 24}, {3, 2, 1}), 1, 1,
     {kA}},
    {"CutUncompressedKeepsCompletePixels",
     Targa({.descriptor = 0x20}, {3, 2, 1, 6, 5, 4, 9, 8}), 2, 2, {kA, kB, kBlack, kBlack}},
    {"CutRunLengthKeepsWhatWasDecoded",
     Targa({.type = 10, .descriptor = 0x20}, {0x03, 3, 2, 1, 6, 5, 4, 9, 8}), 2, 2,
     {kA, kB, kBlack, kBlack}},
    {"CutRunLengthBottomFirst",
     Targa({.type = 10, .descriptor = 0x00}, {0x82, 3, 2, 1, 0x00}), 2, 2,
     {kA, kBlack, kA, kA}},
    {"RunLongerThanThePictureStopsAtItsEnd",
     Targa({.type = 10, .width = 1, .height = 2}, {0xFF, 3, 2, 1, 0x00, 6, 5, 4}), 1, 2,
     {kA, kA}},
    {"HeaderOnlyIsBlack", Targa({.width = 2, .height = 1}, {}), 2, 1, {kBlack, kBlack}},
    // Depth 15 is read as depth 16 is, and run-length files at both as uncompressed ones: five
    // bits a channel times 8, bit 15 ignored, rows in the same order.
    {"FifteenBitValues",
     Targa({.width = 3, .height = 1, .depth = 15}, {0xFF, 0x7F, 0x1F, 0x80, 0x00, 0x7C}), 3, 1,
     {MakeColour(248, 248, 248), MakeColour(0, 0, 248), MakeColour(248, 0, 0)}},
    {"RunLengthSixteenBitsBottomFirst",
     Targa({.type = 10, .depth = 16, .descriptor = 0x00}, {0x82, 0xFF, 0xFF, 0x00, 0xE0, 0x03}), 2,
     2, {MakeColour(248, 248, 248), MakeColour(0, 248, 0), MakeColour(248, 248, 248),
         MakeColour(248, 248, 248)}},
    {"RunLengthFifteenBitsTopFirst",
     Targa({.type = 10, .depth = 15, .descriptor = 0x20}, {0x01, 0x1F, 0x00, 0x00, 0x7C, 0x81, 0xE0, 0x03}),
     2, 2, {MakeColour(0, 0, 248), MakeColour(248, 0, 0), MakeColour(0, 248, 0), MakeColour(0, 248, 0)}},
    {"CutRunLengthSixteenBits",
     Targa({.type = 10, .width = 2, .height = 1, .depth = 16}, {0x01, 0x1F, 0x00, 0x00}), 2, 1,
     {MakeColour(0, 0, 248), kBlack}},
};

INSTANTIATE_TEST_SUITE_P(Rules, TgaDecodeTest, ::testing::ValuesIn(kTgaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the corpus leaves undecoded by the rules (type 2 at depth 15, type 10 at depth 16) gives
// the decoding it lists as the alternative.
TEST(TgaDecodeTest, CorpusDepthsLeftOpenGiveTheirDecoding) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  int rows = 0;
  for (const testing_support::CorpusEntry& entry : testing_support::ReadCorpus()) {
    const auto at = entry.note.find("alt decoded=");
    if (entry.path.rfind("tga/", 0) != 0 || at == std::string::npos) continue;
    ++rows;
    SCOPED_TRACE(entry.path);
    const auto image = LoadPicture(testing_support::CorpusDir() + "/" + entry.path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(testing_support::RasterSha256(*image), entry.note.substr(at + 12, 64));
  }
  EXPECT_GE(rows, 2);
}

// A cut file keeps what came before the cut and says where it ends, in stored rows.
TEST(TgaDecodeTest, CutFileSaysWhereTheDataEnds) {
  std::string why;
  const auto image = LoadPictureFromMemory(
      Targa({.width = 2, .height = 3, .descriptor = 0x00}, {3, 2, 1, 6, 5, 4, 9, 8, 7}), {}, &why);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(why, "damaged data after row 1 of 3: the rest is black (the file ends early)");
  EXPECT_EQ(image->row(2)[0], kA);
  EXPECT_EQ(image->row(1)[0], kC);
  EXPECT_EQ(image->row(1)[1], kBlack);
  std::string whole;
  ASSERT_NE(LoadPictureFromMemory(Targa({.width = 1, .height = 1}, {3, 2, 1}), {}, &whole), nullptr);
  EXPECT_EQ(whole, "");
}

// A run-length file whose packets cross row ends decodes like its uncompressed twin.
TEST(TgaDecodeTest, RowCrossingPacketsMatchTheUncompressedTwin) {
  for (int descriptor : {0x00, 0x20}) {
    SCOPED_TRACE(descriptor);
    const Bytes raw = Targa({.width = 3, .height = 3, .descriptor = descriptor},
                            {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10,
                             12, 11, 10, 12, 11, 10});
    // A run of four across the first row end, a raw packet of two, a run of three.
    const Bytes packed = Targa({.type = 10, .width = 3, .height = 3, .descriptor = descriptor},
                               {0x83, 3, 2, 1, 0x01, 6, 5, 4, 9, 8, 7, 0x82, 12, 11, 10});
    const auto expected = PixelsOf(raw, 3, 3);
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(PixelsOf(packed, 3, 3), expected);
  }
}

struct RefusedCase {
  const char* name;
  Bytes file;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class TgaRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TgaRefusedTest, YieldsNone) { EXPECT_EQ(LoadPictureFromMemory(GetParam().file), nullptr); }

Bytes FirstBytes(const Bytes& file, std::size_t count) { return Bytes(file.begin(), file.begin() + count); }

Bytes WithByte(Bytes file, std::size_t at, unsigned char value) {
  file[at] = value;
  return file;
}

const RefusedCase kRefused[] = {
    {"ShorterThanTheHeader", FirstBytes(Targa({}, {}), 17)},
    {"ColourMapped", Targa({.type = 1}, {0, 0, 0, 0})},
    {"Greyscale", Targa({.type = 3}, {0, 0, 0, 0})},
    {"RunLengthColourMapped", Targa({.type = 9}, {0x83, 0})},
    {"RunLengthGreyscale", Targa({.type = 11}, {0x83, 0})},
    {"ZeroWidth", Targa({.width = 0}, {})},
    {"ZeroHeight", Targa({.height = 0}, {})},
    {"WiderThanAnImage", Targa({.width = 32768, .height = 1}, {})},
    // A Targa file has no signature: a header that no Targa writer makes is not one.
    {"ColourMapTypeTwo", WithByte(Targa({}, {0, 0, 0, 0}), 1, 2)},
    {"ColourMapTypeText", WithByte(Targa({}, {0, 0, 0, 0}), 1, 'M')},
    {"DepthEight", Targa({.width = 2, .height = 1, .depth = 8}, {0x40, 0x80})},
    {"DepthZero", Targa({.width = 1, .height = 1, .depth = 0}, {})},
    {"DepthTwentyThree", Targa({.width = 1, .height = 1, .depth = 23}, {1, 2, 3})},
};

INSTANTIATE_TEST_SUITE_P(Files, TgaRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarbex
