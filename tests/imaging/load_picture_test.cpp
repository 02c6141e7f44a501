// The picture loader: recognition by content, the decoder registry, the picture budget, damaged
// input, and the reasons given for a failed load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"
#include "support/corpus.h"
#include "support/crafted_files.h"
#include "support/gif_files.h"
#include "support/heif_files.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "support/webp_files.h"

namespace zarbex {
namespace {

using testing_support::Bytes;
using testing_support::CorpusDir;
using testing_support::RasterSha256;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(contents.data()),
            static_cast<std::streamsize>(contents.size()));
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A 1x1 uncompressed Targa file (third byte 2) that starts "BM": its ID field is 66 ('B') bytes
// long and its colour-map type byte is 'M', which no Targa file has. The pixel is red 3,
// green 2, blue 1.
Bytes TargaStartingBM() {
  Bytes file = {'B', 'M', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
  file.resize(file.size() + 'B', 0xEE);
  file.push_back(1);
  file.push_back(2);
  file.push_back(3);
  return file;
}

// A few WebP and GIF files of different kinds, for the formats the corpus does not hold.
std::vector<Bytes> MadeFiles() {
  auto picture = CreateBlankImage(29, 17);
  std::vector<std::uint8_t> indices, alpha;
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 29; ++x) {
      picture->row(y)[x] = MakeColour(x * 8, y * 15, (x + y) * 5);
      indices.push_back(static_cast<std::uint8_t>(x * 3 + y));
      alpha.push_back(static_cast<std::uint8_t>(x * 9));
    }
  }
  std::vector<Colour> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(MakeColour(i, 255 - i, i / 2));
  using testing_support::GifFrame;
  const GifFrame frame{.width = 29, .height = 17, .indices = indices};
  GifFrame interlaced = frame;
  interlaced.interlaced = true;
  return {
      testing_support::EncodeWebp(*picture),
      testing_support::EncodeWebp(*picture, {.lossless = false, .alpha = alpha}),
      testing_support::AnimatedWebp(40, 30, {{testing_support::EncodeWebp(*picture), 4, 6}},
                                    MakeColour(9, 9, 9)),
      testing_support::EncodeGif({29, 17, palette}, {frame}),
      testing_support::EncodeGif({40, 30, palette, 3}, {interlaced, frame}),
      testing_support::EncodeHeic(*picture),
      testing_support::EncodeHeic(*CreateBlankImage(64, 8)),
  };
}

// What a session writes into a decode buffer of its own, or none when it delivers nothing.
std::optional<std::vector<std::uint32_t>> DecodeAll(DecodeSession& session) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(session.width()) * session.height());
  const DecodeBuffer buffer{reinterpret_cast<unsigned char*>(pixels.data()),
                            static_cast<std::size_t>(session.width()) * 4};
  if (!session.Decode(buffer)) return std::nullopt;
  return pixels;
}

TEST(DecoderRegistryTest, RegistersTheEightDecodersOnceInOrder) {
  RegisterPictureDecoders();
  RegisterPictureDecoders();
  std::vector<std::string> names;
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    names.push_back(decoder->Name());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"BMP", "JPEG", "PNG", "Targa", "TIFF", "WebP", "GIF",
                                      "HEIF"}));
}

// Walks whatever the registry holds, so a new decoder is covered without a new test: it must
// turn away files too short to be anything, accept some corpus file (or file made here for a
// format the corpus lacks), load it at the size it declared, survive every file cut short, and
// keep each load in its own session, so two open at once decode independently.
TEST(DecoderRegistryTest, EveryDecoderHandlesItsCorpusFilesAndCutCopies) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  RegisterPictureDecoders();
  std::vector<Bytes> files;
  for (const auto& entry : testing_support::ReadCorpus()) {
    if (!entry.sha256.empty()) files.push_back(ReadFile(CorpusDir() + "/" + entry.path));
  }
  // Formats the corpus lacks come from files made here.
  for (Bytes& file : MadeFiles()) files.push_back(std::move(file));
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    SCOPED_TRACE(decoder->Name());
    EXPECT_EQ(decoder->Probe({}, {}), nullptr);
    const unsigned char one_byte[1] = {0xFF};
    EXPECT_EQ(decoder->Probe(one_byte, {}), nullptr);

    std::vector<const Bytes*> accepted;
    for (const Bytes& file : files) {
      if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M' && !decoder->ClaimsAlone(file)) {
        continue;
      }
      const auto session = decoder->Probe(file, {});
      if (!session) continue;
      accepted.push_back(&file);
      if (accepted.size() > 8) continue;  // a handful per decoder keeps the test quick
      const auto whole = LoadPictureFromMemory(file);
      if (whole) {
        EXPECT_EQ(whole->width(), session->width());
        EXPECT_EQ(whole->height(), session->height());
      }
      for (std::size_t cut : {file.size() / 8, file.size() / 3, file.size() / 2, file.size() - 1}) {
        const auto image = LoadPictureFromMemory(std::span(file.data(), cut));
        if (image) {
          EXPECT_GT(image->pixel_count(), 0u);
        }
      }
    }
    ASSERT_GE(accepted.size(), 2u) << "too few files are accepted by this decoder";

    // Two sessions of one decoder, opened in turn and decoded in the other order, give what
    // each gives alone.
    const Bytes& first = *accepted.front();
    const Bytes& second = *accepted.back();
    auto first_session = decoder->Probe(first, {});
    auto second_session = decoder->Probe(second, {});
    ASSERT_NE(first_session, nullptr);
    ASSERT_NE(second_session, nullptr);
    const auto second_pixels = DecodeAll(*second_session);
    const auto first_pixels = DecodeAll(*first_session);
    EXPECT_EQ(second_pixels, DecodeAll(*decoder->Probe(second, {})));
    EXPECT_EQ(first_pixels, DecodeAll(*decoder->Probe(first, {})));
  }
}

struct NamedFile {
  const char* name;
  const char* corpus_path;
  const char* saved_as;
};

void PrintTo(const NamedFile& f, std::ostream* os) { *os << f.corpus_path << " as " << f.saved_as; }

class RecognisedByContentTest : public ::testing::TestWithParam<NamedFile> {};

TEST_P(RecognisedByContentTest, LoadsWhateverTheName) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const std::string original = CorpusDir() + "/" + GetParam().corpus_path;
  const auto expected = LoadPicture(original);
  ASSERT_NE(expected, nullptr);
  testing_support::TempDir dir;
  const std::string renamed = dir.File(GetParam().saved_as);
  WriteFile(renamed, ReadFile(original));
  const auto image = LoadPicture(renamed);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(RasterSha256(*image), RasterSha256(*expected));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecognisedByContentTest,
    ::testing::Values(NamedFile{"JpegNamedPng", "jpeg/pillow/hopper.jpg", "picture.png"},
                      NamedFile{"PngNamedJpg", "png/pngsuite/basn2c08.png", "picture.jpg"},
                      NamedFile{"TargaNamedTiff", "tga/tga-go/rgb24_top_left.tga", "p.tif"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFile {
  const char* name;
  Bytes contents;
  const char* reason;  // part of the reason given
};

void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

class UnreadableFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnreadableFileTest, YieldsNoneFromDiskAndMemoryWithAReason) {
  const Bytes& contents = GetParam().contents;
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(contents, {}, &why), nullptr);
  EXPECT_TRUE(Contains(why, GetParam().reason)) << "reason: " << why;
  testing_support::TempDir dir;
  const std::string path = dir.File("picture");
  WriteFile(path, contents);
  std::string why_from_disk;
  EXPECT_EQ(LoadPicture(path, {}, &why_from_disk), nullptr);
  EXPECT_EQ(why_from_disk, why);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(
        BadFile{"Empty", {}, "the file is empty"},
        BadFile{"OneByte", {0xFF}, "not a picture in a known format"},
        BadFile{"JpegMarkerOnly", {0xFF, 0xD8}, "damaged data: "},
        BadFile{"PngSignatureOnly", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "damaged data: "},
        BadFile{"TiffHeaderOnly", {'I', 'I', 42, 0, 8, 0, 0, 0}, "damaged data: "},
        BadFile{"PlainText", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
                "not a picture in a known format"},
        // Text whose third byte is 2 is not taken for a Targa file sized by its bytes 12 to 15.
        BadFile{"TextWithThirdByteTwo",
                {'w', 'e', 2, ' ', 'a', 'r', 'e', ' ', 'p', 'l', 'a', 'i', 'n', ' ', 'w', 'o', 'r',
                 'd', 's', ',', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r'},
                "not a picture in a known format"},
        // "BM" goes to the bitmap decoder only, even when the rest is a Targa file.
        BadFile{"BitmapStartNeverOfferedToDecoders", TargaStartingBM(), "Windows Bitmap"}),
    [](const auto& info) { return std::string(info.param.name); });

// The twin of the "BM" case above: with a colour-map type of 0 the same file is a Targa
// picture, sized by bytes 12 to 15.
TEST(LoadPictureTest, ThirdByteTwoWithASaneHeaderIsTakenForTarga) {
  Bytes file = TargaStartingBM();
  file[1] = 0;
  std::string why;
  const auto image = LoadPictureFromMemory(file, {}, &why);
  ASSERT_NE(image, nullptr) << why;
  EXPECT_EQ(image->width(), 1);
  EXPECT_EQ(image->height(), 1);
  EXPECT_EQ(image->pixels()[0], MakeColour(3, 2, 1));
  EXPECT_EQ(why, "");
}

// The system's reason, in the loader's words.
TEST(LoadPictureTest, FilesThatCannotBeOpenedSayWhy) {
  testing_support::TempDir dir;
  const std::string picture = dir.File("picture.png");
  WriteFile(picture, ReadFile(CorpusDir() + "/png/pngsuite/basn2c08.png"));
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir.File("no_such_picture.png"), "no such file or folder"},
      {dir.File("no_such_folder/picture.png"), "no such file or folder"},
      {picture + "/inside_a_file.png", "no such file or folder"},
      {dir.path().string(), "is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_EQ(LoadPicture(c.path, {}, &why), nullptr);
    EXPECT_EQ(why, c.reason);
  }
}

TEST(LoadPictureTest, UnreadableFileSaysPermissionDenied) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  testing_support::TempDir dir;
  const std::string picture = dir.File("picture.png");
  WriteFile(picture, ReadFile(CorpusDir() + "/png/pngsuite/basn2c08.png"));
  std::filesystem::permissions(picture, std::filesystem::perms::none);
  std::string why;
  const auto image = LoadPicture(picture, {}, &why);
  std::filesystem::permissions(picture, std::filesystem::perms::owner_all);
  if (image) GTEST_SKIP() << "running with the right to read any file";
  EXPECT_EQ(why, "permission denied");
}

TEST(LoadPictureTest, GreyscaleJpegHasEqualChannels) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const auto image = LoadPicture(CorpusDir() + "/jpeg/generated/grey_baseline.jpg");
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(std::all_of(image->pixels(), image->pixels() + image->pixel_count(), [](Colour c) {
    return RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
  }));
}

struct CorpusRule {
  const char* name;
  const char* path;
  bool loads;
};

void PrintTo(const CorpusRule& r, std::ostream* os) { *os << r.path; }

class TiffRuleTest : public ::testing::TestWithParam<CorpusRule> {};

TEST_P(TiffRuleTest, LoadsOrYieldsNone) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  std::string why;
  const Bytes file = ReadFile(CorpusDir() + "/" + GetParam().path);
  ASSERT_FALSE(file.empty());
  const auto image = LoadPictureFromMemory(file, {}, &why);
  EXPECT_EQ(image != nullptr, GetParam().loads) << why;
  if (!image) {
    EXPECT_TRUE(Contains(why, "unsupported TIFF") || Contains(why, "damaged data")) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TiffRuleTest,
    ::testing::Values(
        CorpusRule{"OldStyleJpeg", "tiff/libtiff/ojpeg_single_strip_no_rowsperstrip.tiff", false},
        CorpusRule{"OldDeflateCode", "tiff/generated/rgb8_deflate32946.tif", false},
        // libtiff opens it but its RGBA reader cannot: none, not a black picture.
        CorpusRule{"FloatSamples", "tiff/image-rs/rgb32f_color.tiff", false},
        CorpusRule{"BrokenYCbCr", "tiff/image-rs/ycbcr_lzw_broken.tif", false},
        CorpusRule{"MultiPageLoadsTheFirst", "tiff/generated/multipage_rgb_grey_pal.tif", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The picture budget

Bytes TargaHeader(unsigned width, unsigned height) {
  Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  testing_support::AppendLittle(file, width, 2);
  testing_support::AppendLittle(file, height, 2);
  file.insert(file.end(), {24, 0x20});
  return file;
}

// Start of image, a frame header and a scan header: all jpeg_read_header needs.
Bytes JpegHeader(unsigned width, unsigned height) {
  Bytes file = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8};
  file.insert(file.end(), {static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width)});
  file.insert(file.end(), {1, 1, 0x11, 0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9});
  return file;
}

// A run-length bitmap whose data ends at once.
Bytes BitmapHeader(unsigned width, unsigned height) {
  Bytes file = {'B', 'M'};
  testing_support::AppendLittle(file, 56, 4);
  testing_support::AppendLittle(file, 0, 4);
  testing_support::AppendLittle(file, 54, 4);
  for (std::uint32_t v : {40u, width, height}) testing_support::AppendLittle(file, v, 4);
  testing_support::AppendLittle(file, 1, 2);
  testing_support::AppendLittle(file, 8, 2);
  testing_support::AppendLittle(file, 1, 4);  // RLE8
  file.resize(54, 0);
  file.insert(file.end(), {0, 1});  // end of bitmap
  return file;
}

struct Bomb {
  const char* name;
  Bytes file;
  const char* reason;
};

void PrintTo(const Bomb& b, std::ostream* os) { *os << b.name; }

class PictureBudgetTest : public ::testing::TestWithParam<Bomb> {};

// A few bytes may claim the largest picture there is. Each format's header is refused against
// the budget, with a reason naming both, before anything is allocated for the pixels; a load
// that got as far as allocating could not give this reason.
TEST_P(PictureBudgetTest, HeaderBeyondTheBudgetIsRefused) {
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(GetParam().file, {}, &why), nullptr);
  EXPECT_EQ(why, GetParam().reason);
}

constexpr const char* kLargest =
    "the picture is 32767 x 32767 pixels, more than the budget of 100 megapixels (--max-pixels)";

INSTANTIATE_TEST_SUITE_P(
    Bombs, PictureBudgetTest,
    ::testing::Values(
        Bomb{"Bitmap", BitmapHeader(32767, 32767), kLargest},
        Bomb{"Jpeg", JpegHeader(32767, 32767), kLargest},
        Bomb{"Png", testing_support::PngFile(32767, 32767, {}), kLargest},
        Bomb{"Targa", TargaHeader(32767, 32767), kLargest},
        Bomb{"Tiff", testing_support::TiffFile(32767, 32767, 1, 32767, {Bytes(16, 0)}), kLargest},
        Bomb{"JustOverTheBudget", TargaHeader(10001, 10000),
             "the picture is 10001 x 10000 pixels, more than the budget of 100 megapixels "
             "(--max-pixels)"},
        // Within the budget, but no image can be that wide.
        Bomb{"WiderThanAnImage", testing_support::PngFile(40000, 10, {}),
             "the picture is 40000 x 10 pixels, wider or taller than 32767 pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

// The budget is the caller's to raise or lower; the limit falls between two pixel counts.
TEST(PictureBudgetTest, CallersSetTheBudget) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const Bytes file = ReadFile(CorpusDir() + "/png/pngsuite/basn2c08.png");  // 32x32
  PictureLimits limits;
  limits.max_pixels = 32 * 32;
  EXPECT_NE(LoadPictureFromMemory(file, limits), nullptr);
  limits.max_pixels = 32 * 32 - 1;
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(file, limits, &why), nullptr);
  EXPECT_EQ(why, "the picture is 32 x 32 pixels, more than the budget of 1023 pixels (--max-pixels)");
  EXPECT_EQ(PictureLimits{}.max_pixels, kDefaultMaxPixels);
}

// A file larger than any picture within the budget could need is refused from its size,
// before it is read: a sparse file of that size costs nothing to make.
TEST(PictureBudgetTest, FileLargerThanAnyPictureWithinTheBudgetIsNotRead) {
  PictureLimits limits;
  limits.max_pixels = 1000;
  testing_support::TempDir dir;
  const std::string path = dir.File("huge.tga");
  WriteFile(path, TargaHeader(10, 10));
  std::string why;
  ASSERT_NE(LoadPicture(path, limits, &why), nullptr) << why;
  std::filesystem::resize_file(path, MaxFileBytes(limits) + 1);
  EXPECT_EQ(LoadPicture(path, limits, &why), nullptr);
  EXPECT_EQ(why, "the file is " + std::to_string((MaxFileBytes(limits) + 1) / 1'000'000) +
                     " MB, larger than any picture within the budget of 1000 pixels "
                     "(--max-pixels) needs");
}

// ---------------------------------------------------------------------------------------------
// Pictures that come only in part: what was decoded keeps its colours, and the load says what
// is missing.

// Something different in every pixel, which compresses little, so that half a file holds
// about half the rows.
std::unique_ptr<RasterImage> Ramp(int width, int height) {
  auto image = CreateBlankImage(width, height);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      image->row(y)[x] = MakeColour((x * 7 + y) & 255, (noise >> 24) & 255, (x * y) & 255);
    }
  }
  return image;
}

Bytes FirstPart(Bytes file, std::size_t keep) {
  file.resize(std::min(keep, file.size()));
  return file;
}

Bytes PngOf(const RasterImage& image) { return *EncodePng(image); }

// A 2 x 2 Targa file cut after its third pixel.
Bytes TargaCutInTheSecondRow() {
  Bytes file = TargaHeader(2, 2);
  file.insert(file.end(), 9, 0x11);
  return file;
}

// A 4 x 4 greyscale TIFF in two PackBits strips of two rows, the second placed beyond the end
// of the file.
Bytes TiffWithSecondStripPastTheEnd() {
  const Bytes row_pair = {3, 10, 20, 30, 40, 3, 50, 60, 70, 80};
  Bytes file = testing_support::TiffFile(4, 4, 32773, 2, {row_pair, row_pair});
  const std::size_t directory = file[4] | file[5] << 8 | file[6] << 16 | std::size_t{file[7]} << 24;
  const std::size_t offsets = directory + 2 + 12 * 9 + 4;  // the two strip offsets follow it
  const unsigned char past_the_end[] = {0x40, 0x40, 0, 0};
  std::copy(std::begin(past_the_end), std::end(past_the_end), file.begin() + offsets + 4);
  return file;
}

// A 2 x 2 RLE8 bitmap whose codes stop after the first row (the bottom one), with no end code.
Bytes RunLengthBitmapCutAfterARow() {
  Bytes file = {'B', 'M'};
  testing_support::AppendLittle(file, 0, 4);
  testing_support::AppendLittle(file, 0, 4);
  testing_support::AppendLittle(file, 54 + 8, 4);
  for (std::uint32_t v : {40u, 2u, 2u}) testing_support::AppendLittle(file, v, 4);
  testing_support::AppendLittle(file, 1, 2);
  testing_support::AppendLittle(file, 8, 2);
  testing_support::AppendLittle(file, 1, 4);  // RLE8
  file.resize(54, 0);
  file.insert(file.end(), {0, 0, 0, 0, 0, 0, 255, 0});  // two colours: black, blue
  file.insert(file.end(), {2, 1, 0, 0});                // a run of two blue, end of line
  return file;
}

struct PartialFile {
  const char* name;
  Bytes contents;
  const char* warning;  // how the warning starts
};

void PrintTo(const PartialFile& f, std::ostream* os) { *os << f.name; }

class PartialPictureTest : public ::testing::TestWithParam<PartialFile> {};

// A warning from memory and from disk, where files are read a piece at a time (libtiff words
// the same fault differently there); the picture is there all the same.
TEST_P(PartialPictureTest, ComesWithAWarning) {
  const PartialFile& c = GetParam();
  std::string why;
  const SourcePicture picture = LoadSourcePicture(PictureFile(c.contents), {}, {}, &why);
  ASSERT_NE(picture.image, nullptr) << why;
  EXPECT_EQ(picture.warning.rfind(c.warning, 0), 0u) << picture.warning;
  EXPECT_EQ(why, picture.warning);
  testing_support::TempDir dir;
  const std::string path = dir.File("picture");
  WriteFile(path, c.contents);
  std::string why_from_disk;
  EXPECT_NE(LoadPicture(path, {}, &why_from_disk), nullptr);
  EXPECT_EQ(why_from_disk.rfind(c.warning, 0), 0u) << why_from_disk;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PartialPictureTest,
    ::testing::Values(
        PartialFile{"PngCutInHalf",
                    FirstPart(PngOf(*Ramp(128, 128)), PngOf(*Ramp(128, 128)).size() / 2),
                    "damaged data after row "},
        PartialFile{"JpegCutInHalf",
                    FirstPart(testing_support::EncodeJpeg(*Ramp(64, 64), 90),
                              testing_support::EncodeJpeg(*Ramp(64, 64), 90).size() / 2),
                    "damaged data after row "},
        PartialFile{"TargaCut", TargaCutInTheSecondRow(),
                    "damaged data after row 1 of 2: the rest is black (the file ends early)"},
        PartialFile{"TiffStripPastTheEnd", TiffWithSecondStripPastTheEnd(), "damaged data"},
        PartialFile{"BitmapRunLengthCut", RunLengthBitmapCutAfterARow(),
                    "damaged data after row 1 of 2: the rest is black (the file ends early)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same files whole say nothing.
TEST(PartialPictureTest, WholeFilesHaveNoWarning) {
  const Bytes files[] = {PngOf(*Ramp(64, 64)), testing_support::EncodeJpeg(*Ramp(64, 64), 90),
                         testing_support::TiffFile(4, 2, 32773, 2, {{3, 1, 2, 3, 4, 3, 5, 6, 7, 8}})};
  for (const Bytes& file : files) {
    std::string why = "not cleared";
    const SourcePicture picture = LoadSourcePicture(PictureFile(file), {}, {}, &why);
    ASSERT_NE(picture.image, nullptr) << why;
    EXPECT_EQ(picture.warning, "");
    EXPECT_EQ(why, "");
  }
}

// A progressive JPEG cut short was read whole before its first row: every row may lack detail.
TEST(PartialPictureTest, CutProgressiveJpegIsIncompleteThroughout) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const Bytes file = ReadFile(CorpusDir() + "/jpeg/generated/trunc_progressive.jpg");
  const SourcePicture picture = LoadSourcePicture(PictureFile(file), {}, {});
  ASSERT_NE(picture.image, nullptr);
  EXPECT_EQ(picture.warning,
            "damaged data: the picture is incomplete (premature end of JPEG file)");
}

}  // namespace
}  // namespace zarbex
