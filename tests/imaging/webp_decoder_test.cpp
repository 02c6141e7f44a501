// WebP decoding on files made in code with libwebp's encoder: lossless pictures exactly, lossy
// ones as libwebp's own one-call decode gives them, the first frame of an animation, files cut
// short, hostile sizes, and reduced loads.
#include <gtest/gtest.h>

#include <webp/decode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/box_reducer.h"
#include "imaging/load_picture.h"
#include "support/webp_files.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;
using testing_support::AnimatedWebp;
using testing_support::EncodeWebp;
using testing_support::WebpOptions;

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

// Detail at every pixel, every channel, so misplaced rows, columns or channels show.
std::unique_ptr<RasterImage> Detailed(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] =
          MakeColour((x * 37 + y * 11) & 255, (x * y + 3 * y) & 255, ((x ^ y) * 9) & 255);
    }
  }
  return image;
}

// Alpha of every kind: opaque, clear (whose colours must still come through) and between.
std::vector<std::uint8_t> MixedAlpha(int width, int height) {
  std::vector<std::uint8_t> alpha;
  for (int i = 0; i < width * height; ++i) alpha.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 77);
  return alpha;
}

// libwebp's one-call decode of the whole file, as Colours, for comparing lossy pictures.
std::vector<Colour> ReferenceDecode(const Bytes& file) {
  int width = 0, height = 0;
  std::uint8_t* rgba = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
  std::vector<Colour> pixels;
  for (int i = 0; i < width * height; ++i) {
    pixels.push_back(MakeColour(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]));
  }
  WebPFree(rgba);
  return pixels;
}

TEST(WebpDecoderTest, StillPicturesOfEveryKind) {
  const auto picture = Detailed(37, 23);
  const struct {
    const char* name;
    WebpOptions options;
    bool exact;  // lossless: the picture itself; lossy: what libwebp's own decode gives
  } cases[] = {
      {"lossless", {}, true},
      {"lossless with alpha", {.lossless = true, .alpha = MixedAlpha(37, 23)}, true},
      {"lossy", {.lossless = false, .quality = 80}, false},
      {"lossy with alpha", {.lossless = false, .quality = 80, .alpha = MixedAlpha(37, 23)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = EncodeWebp(*picture, c.options);
    ASSERT_GT(file.size(), 12u);
    std::string why;
    const auto image = LoadPictureFromMemory(file, {}, &why);
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(why, "");
    ASSERT_EQ(image->width(), 37);
    ASSERT_EQ(image->height(), 23);
    EXPECT_EQ(Pixels(*image), c.exact ? Pixels(*picture) : ReferenceDecode(file));
  }
}

TEST(WebpDecoderTest, AnimationGivesItsFirstFrameOnTheBackground) {
  const auto first = Detailed(6, 4);
  auto second = CreateBlankImage(10, 8);
  std::fill_n(second->pixels(), second->pixel_count(), MakeColour(200, 10, 10));
  const Colour background = MakeColour(1, 2, 3);
  const Bytes file = AnimatedWebp(10, 8,
                                  {{EncodeWebp(*first, {.alpha = MixedAlpha(6, 4)}), 2, 4},
                                   {EncodeWebp(*second), 0, 0}},
                                  background);
  const auto image = LoadPictureFromMemory(file);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width(), 10);
  ASSERT_EQ(image->height(), 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 8 && y >= 4;
      EXPECT_EQ(image->row(y)[x], inside ? first->row(y - 4)[x - 2] : background)
          << x << ", " << y;
    }
  }
}

// What was decoded before the cut keeps its colours and the rest is black; a file cut before
// any row is no picture.
TEST(WebpDecoderTest, FilesCutShortKeepTheRowsBeforeTheCut) {
  const auto picture = Detailed(64, 64);
  for (const bool lossless : {true, false}) {
    SCOPED_TRACE(lossless ? "lossless" : "lossy");
    const Bytes file = EncodeWebp(*picture, {.lossless = lossless, .quality = 95});
    const std::vector<Colour> whole = lossless ? Pixels(*picture) : ReferenceDecode(file);
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 6 / 10));
    std::string why;
    const auto image = LoadPictureFromMemory(cut, {}, &why);
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(why, "damaged data: the file ends early");
    ASSERT_EQ(image->width(), 64);
    ASSERT_EQ(image->height(), 64);
    const std::vector<Colour> pixels = Pixels(*image);
    int kept_rows = 0;
    while (kept_rows < 64 &&
           std::equal(pixels.begin() + kept_rows * 64, pixels.begin() + (kept_rows + 1) * 64,
                      whole.begin() + kept_rows * 64)) {
      ++kept_rows;
    }
    EXPECT_GT(kept_rows, 0);
    EXPECT_LT(kept_rows, 64);
    EXPECT_TRUE(std::all_of(pixels.begin() + kept_rows * 64, pixels.end(),
                            [](Colour c) { return c == 0; }));

    const Bytes header_only(file.begin(), file.begin() + 30);
    EXPECT_EQ(LoadPictureFromMemory(header_only, {}, &why), nullptr);
    EXPECT_NE(why.find("damaged data"), std::string::npos) << why;
  }
}

// A lossless bitstream's header: signature, then width - 1 and height - 1 in 14 bits each.
void SetLosslessSize(Bytes& file, int width, int height) {
  ASSERT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8L");
  const std::uint32_t bits = static_cast<std::uint32_t>(width - 1) |
                             static_cast<std::uint32_t>(height - 1) << 14 |
                             (file[21 + 3] & 0xF0u) << 24;
  for (int i = 0; i < 4; ++i) file[21 + i] = static_cast<unsigned char>(bits >> (8 * i));
}

TEST(WebpDecoderTest, HostileSizesAreRefusedBeforeDecoding) {
  Bytes large = EncodeWebp(*Detailed(8, 8));
  SetLosslessSize(large, 16384, 16384);
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(large, {}, &why), nullptr);
  EXPECT_EQ(why, "the picture is 16384 x 16384 pixels, more than the budget of 100 megapixels "
                 "(--max-pixels)");

  // An animation's canvas of 2^24 x 2^24 pixels, far past any budget and any image.
  Bytes canvas = AnimatedWebp(
      8, 8, {{EncodeWebp(*Detailed(8, 8)), 0, 0}, {EncodeWebp(*Detailed(4, 4)), 2, 2}}, 0);
  ASSERT_EQ(std::string(canvas.begin() + 12, canvas.begin() + 16), "VP8X");
  for (int i = 24; i < 30; ++i) canvas[i] = 0xFF;
  EXPECT_EQ(LoadPictureFromMemory(canvas, {}, &why), nullptr);
  EXPECT_NE(why, "");
}

// A picture without alpha is scaled by libwebp to 1/2, 1/4 or 1/8, near its block means; one
// with alpha is decoded whole and reduced exactly, since libwebp's scaling weighs colours by
// their alpha.
TEST(WebpDecoderTest, ReducedLoads) {
  auto smooth = CreateBlankImage(203, 77);
  for (int y = 0; y < 77; ++y) {
    for (int x = 0; x < 203; ++x) smooth->row(y)[x] = MakeColour(x, 3 * y, (x + 2 * y) / 2);
  }
  const Bytes plain = EncodeWebp(*smooth);
  const SourcePicture eighth = LoadSourcePicture(PictureFile(plain), {}, KeepSize{26, 10});
  ASSERT_NE(eighth.image, nullptr);
  EXPECT_EQ(eighth.reduction, 8);
  EXPECT_EQ(eighth.steps, ReductionSteps::kHalvings);
  EXPECT_EQ(eighth.width, 203);
  const auto means = BoxReduce(*smooth, 8);
  ASSERT_EQ(eighth.image->width(), means->width());
  ASSERT_EQ(eighth.image->height(), means->height());
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 25; ++x) {
      const Colour a = eighth.image->row(y)[x], b = means->row(y)[x];
      EXPECT_NEAR(RedOf(a), RedOf(b), 4) << x << ", " << y;
      EXPECT_NEAR(GreenOf(a), GreenOf(b), 4) << x << ", " << y;
      EXPECT_NEAR(BlueOf(a), BlueOf(b), 4) << x << ", " << y;
    }
  }

  const auto detailed = Detailed(103, 47);
  const Bytes with_alpha = EncodeWebp(*detailed, {.alpha = MixedAlpha(103, 47)});
  const SourcePicture kept = LoadSourcePicture(PictureFile(with_alpha), {}, KeepSize{20, 9});
  ASSERT_NE(kept.image, nullptr);
  EXPECT_EQ(kept.reduction, 5);
  EXPECT_EQ(Pixels(*kept.image), Pixels(*BoxReduce(*detailed, 5)));
}

}  // namespace
}  // namespace zarbex
