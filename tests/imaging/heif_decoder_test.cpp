// HEIF decoding on files made in code with libheif's own encoder: each picture as libheif's
// decode gives it (the coding is lossy), files cut short or damaged, and sizes past the budget.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/load_picture.h"
#include "support/heif_files.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;
using testing_support::EncodeHeic;

// Smooth enough for a lossy coder to keep close, with every channel varying.
std::unique_ptr<RasterImage> Gradient(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour(x * 255 / width, y * 255 / height, 128 + (x - y) / 4);
    }
  }
  return image;
}

// libheif's own decode of the file, as colours.
std::vector<Colour> ReferenceDecode(const Bytes& file) {
  heif_context* context = heif_context_alloc();
  heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr);
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(context, &handle);
  heif_image* image = nullptr;
  heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved,
                                                            &stride);
  std::vector<Colour> pixels;
  const int width = heif_image_get_width(image, heif_channel_interleaved);
  const int height = heif_image_get_height(image, heif_channel_interleaved);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* at = plane + static_cast<std::size_t>(stride) * y + 3 * x;
      pixels.push_back(MakeColour(at[0], at[1], at[2]));
    }
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return pixels;
}

class HeifDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = Gradient(70, 45);
    file_ = EncodeHeic(*picture_);
    if (file_.empty()) GTEST_SKIP() << "libheif here has no HEVC encoder to make test files";
  }
  std::unique_ptr<RasterImage> picture_;
  Bytes file_;
};

TEST_F(HeifDecoderTest, ThePrimaryPictureAsLibheifDecodesIt) {
  std::string why;
  const auto image = LoadPictureFromMemory(file_, {}, &why);
  ASSERT_NE(image, nullptr) << why;
  ASSERT_EQ(image->width(), 70);
  ASSERT_EQ(image->height(), 45);
  EXPECT_EQ(std::vector<Colour>(image->pixels(), image->pixels() + image->pixel_count()),
            ReferenceDecode(file_));
  // And near the picture coded: rows and channels in their places.
  int worst = 0;
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 70; ++x) {
      const Colour a = image->row(y)[x], b = picture_->row(y)[x];
      worst = std::max({worst, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                        std::abs(BlueOf(a) - BlueOf(b))});
    }
  }
  EXPECT_LE(worst, 24);
}

TEST_F(HeifDecoderTest, DamagedFilesAndHostileSizesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    Bytes file;
    PictureLimits limits;
  };
  Bytes cut(file_.begin(), file_.begin() + file_.size() / 2);
  Bytes header_only(file_.begin(), file_.begin() + 40);
  Bytes scrambled = file_;
  for (std::size_t k = 200; k < scrambled.size(); k += 7) scrambled[k] ^= 0x5A;
  PictureLimits small;
  small.max_pixels = 1000;
  const Case cases[] = {{"cut in half", cut, {}},
                        {"the header alone", header_only, {}},
                        {"scrambled", scrambled, {}},
                        {"larger than the budget", file_, small}};
  for (const Case& c : cases) {
    std::string why;
    const auto image = LoadPictureFromMemory(c.file, c.limits, &why);
    if (image != nullptr) {
      // A scrambled file libheif still decodes is a picture of the file's size.
      EXPECT_EQ(image->width(), 70) << c.what;
      continue;
    }
    EXPECT_FALSE(why.empty()) << c.what;
  }
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(file_, small, &why), nullptr);
  EXPECT_NE(why.find("70 x 45 pixels"), std::string::npos) << why;
}

}  // namespace
}  // namespace zarbex
