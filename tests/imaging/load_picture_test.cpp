// The picture loader: recognition by content, the decoder registry, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "support/corpus.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;
using testing_support::CorpusDir;
using testing_support::RasterSha256;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WriteTemporary(const std::string& name, const Bytes& contents) {
  const std::string path = ::testing::TempDir() + "zarbex_load_picture_" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
  return path;
}

// A 1x1 uncompressed Targa file (third byte 2) that starts "BM": its ID field is 66 ('B') bytes
// long and its colour-map type byte, which the Targa reader ignores, is 'M'. The pixel is red 3,
// green 2, blue 1.
Bytes TargaStartingBM() {
  Bytes file = {'B', 'M', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
  file.resize(file.size() + 'B', 0xEE);
  file.push_back(1);
  file.push_back(2);
  file.push_back(3);
  return file;
}

TEST(DecoderRegistryTest, RegistersTheFourDecodersOnceInOrder) {
  RegisterPictureDecoders();
  RegisterPictureDecoders();
  std::vector<std::string> names;
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    names.push_back(decoder->Name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"JPEG", "PNG", "Targa", "TIFF"}));
}

// Walks whatever the registry holds, so a new decoder is covered without a new test: it must
// turn away files too short to be anything, accept some corpus file, load it at the size it
// declared, and survive every file cut short.
TEST(DecoderRegistryTest, EveryDecoderHandlesItsCorpusFilesAndCutCopies) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  RegisterPictureDecoders();
  std::vector<Bytes> files;
  for (const auto& entry : testing_support::ReadCorpus()) {
    if (!entry.sha256.empty()) files.push_back(ReadFile(CorpusDir() + "/" + entry.path));
  }
  for (PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    SCOPED_TRACE(decoder->Name());
    EXPECT_EQ(decoder->Probe({}, {}), ProbeResult::kReject);
    const unsigned char one_byte[1] = {0xFF};
    EXPECT_EQ(decoder->Probe(one_byte, {}), ProbeResult::kReject);

    int accepted = 0;
    for (const Bytes& file : files) {
      if (file.size() < 2 || (file[0] == 'B' && file[1] == 'M')) continue;
      if (decoder->Probe(file, {}) == ProbeResult::kReject) continue;
      const int width = decoder->PictureWidth(), height = decoder->PictureHeight();
      decoder->Release();
      if (++accepted > 8) continue;  // a handful per decoder keeps the test quick
      const auto whole = LoadPictureFromMemory(file);
      if (whole) {
        EXPECT_EQ(whole->width(), width);
        EXPECT_EQ(whole->height(), height);
      }
      for (std::size_t cut : {file.size() / 8, file.size() / 3, file.size() / 2, file.size() - 1}) {
        const auto image = LoadPictureFromMemory(std::span(file.data(), cut));
        if (image) {
          EXPECT_GT(image->pixel_count(), 0u);
        }
      }
    }
    EXPECT_GT(accepted, 0) << "no corpus file is accepted by this decoder";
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
  const std::string renamed = WriteTemporary(GetParam().saved_as, ReadFile(original));
  const auto image = LoadPicture(renamed);
  std::remove(renamed.c_str());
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
};

void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

class UnreadableFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnreadableFileTest, YieldsNoneFromDiskAndMemory) {
  const Bytes& contents = GetParam().contents;
  EXPECT_EQ(LoadPictureFromMemory(contents), nullptr);
  const std::string path = WriteTemporary(GetParam().name, contents);
  EXPECT_EQ(LoadPicture(path), nullptr);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(BadFile{"Empty", {}}, BadFile{"OneByte", {0xFF}},
                      BadFile{"JpegMarkerOnly", {0xFF, 0xD8}},
                      BadFile{"PngSignatureOnly", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
                      BadFile{"TiffHeaderOnly", {'I', 'I', 42, 0, 8, 0, 0, 0}},
                      BadFile{"PlainText", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
                      // "BM" goes to the bitmap reader only, even when the rest is a Targa file.
                      BadFile{"BitmapStartNeverOfferedToDecoders", TargaStartingBM()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadPictureTest, MissingFileYieldsNone) {
  EXPECT_EQ(LoadPicture(::testing::TempDir() + "zarbex_no_such_picture.png"), nullptr);
  EXPECT_EQ(LoadPicture(::testing::TempDir()), nullptr);  // a folder
}

// The twin of the "BM" case above: with another second byte the same file is a Targa picture,
// sized by bytes 12 to 15.
TEST(LoadPictureTest, ThirdByteTwoIsTakenForTarga) {
  Bytes file = TargaStartingBM();
  file[1] = 'N';
  const auto image = LoadPictureFromMemory(file);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 1);
  EXPECT_EQ(image->height(), 1);
  EXPECT_EQ(image->pixels()[0], MakeColour(3, 2, 1));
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

// A picture is refused before anything is allocated for its pixels when it exceeds the limits.
TEST(LoadPictureTest, PictureBeyondTheLimitsYieldsNone) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const Bytes file = ReadFile(CorpusDir() + "/png/pngsuite/basn2c08.png");  // 32x32
  PictureLimits limits;
  limits.max_pixels = 32 * 32;
  EXPECT_NE(LoadPictureFromMemory(file, limits), nullptr);
  limits.max_pixels = 32 * 32 - 1;
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(file, limits, &why), nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace zarbex
