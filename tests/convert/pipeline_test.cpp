// The picture and scale stages together: what a picture reduced while read gives against the
// full picture's own area averages.
#include "convert/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "support/picture_files.h"

namespace zarbex {
namespace {

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

int LargestDifference(const RasterImage& a, const RasterImage& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.pixel_count(); ++i) {
    const Colour p = a.pixels()[i], q = b.pixels()[i];
    largest = std::max({largest, std::abs(RedOf(p) - RedOf(q)), std::abs(GreenOf(p) - GreenOf(q)),
                        std::abs(BlueOf(p) - BlueOf(q))});
  }
  return largest;
}

// A real photo, tiled with mirrored joins to 2600 x 1100 so that every pixel keeps the
// photo's own detail, as a JPEG: halved while read, its smooth results stay within the
// tolerance of the full picture's in the source view and every mode's grid. The tolerance is
// what the worst photos measured reach at this size (bench/shrink_fidelity).
TEST(PictureStageTest, SmoothResultsFromAHalvedPhotoStayClose) {
  constexpr int kTolerance = 24;
  RegisterPictureDecoders();
  const std::string path = std::string(ZARBEX_SHARED_DIR) + "/pictures/fruits.jpg";
  const auto photo = LoadPicture(path);
  if (!photo) GTEST_SKIP() << "the shared pictures are not at " << path;
  auto tiled = CreateBlankImage(2600, 1100);
  const auto mirror = [](int i, int n) { return i % (2 * n) < n ? i % (2 * n) : 2 * n - 1 - i % (2 * n); };
  for (int y = 0; y < 1100; ++y) {
    for (int x = 0; x < 2600; ++x) {
      tiled->row(y)[x] = photo->row(mirror(y, photo->height()))[mirror(x, photo->width())];
    }
  }
  const auto file_bytes = testing_support::EncodeJpeg(*tiled, 90);
  const PictureFile file{std::span<const unsigned char>(file_bytes)};
  ConversionSettings settings;
  const SourcePicture reduced = LoadSource(file, settings, {}, nullptr);
  const SourcePicture full = LoadSourcePicture(file);
  ASSERT_EQ(reduced.reduction, 2);
  ASSERT_EQ(full.reduction, 1);
  int largest = 0;
  double total = 0;
  std::size_t count = 0;
  for (const ScreenMode& mode : ModeTable) {
    settings.mode = mode.number;
    const ScaledPicture a = ScalePicture(reduced, settings, true);
    const ScaledPicture b = ScalePicture(full, settings, true);
    largest = std::max({largest, LargestDifference(*a.view, *b.view),
                        LargestDifference(*a.working, *b.working)});
    for (std::size_t i = 0; i < a.working->pixel_count(); ++i) {
      total += std::abs(GreenOf(a.working->pixels()[i]) - GreenOf(b.working->pixels()[i]));
    }
    count += a.working->pixel_count();
  }
  EXPECT_LE(largest, kTolerance);
  // The largest differences are rare: the typical pixel is within a level or two.
  EXPECT_LT(total / count, 2.0);
}

// A picture not far larger than the screen is the full picture, so the stage gives exactly
// what scaling the full picture gives.
TEST(PictureStageTest, PicturesNotFarLargerThanTheScreenAreNotReduced) {
  auto picture = CreateBlankImage(2558, 1100);
  for (int y = 0; y < 1100; ++y) {
    for (int x = 0; x < 2558; ++x) picture->row(y)[x] = MakeColour(x & 255, y & 255, (x ^ y) & 255);
  }
  const auto file_bytes = *EncodePng(*picture);
  const PictureFile file{std::span<const unsigned char>(file_bytes)};
  const ConversionSettings settings;
  const SourcePicture loaded = LoadSource(file, settings, {}, nullptr);
  ASSERT_EQ(loaded.reduction, 1);
  EXPECT_EQ(Pixels(*loaded.image), Pixels(*picture));
}

}  // namespace
}  // namespace zarbex
