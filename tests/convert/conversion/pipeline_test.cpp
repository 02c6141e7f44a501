// The stages: the picture stage's reduced loads against the full picture, and the scale,
// adjust and remap stages with the picture's geometry.
#include "convert/conversion/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "convert/dither/remap_image.h"
#include "convert/search/optimised_remap.h"
#include "convert/machine/screen_decoder.h"
#include "convert/search/remap_stage.h"
#include "convert/search/teletext_search.h"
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
// tolerance of the full picture's in the source view and every mode's grid, whole or cropped
// (the crop in the picture's own pixels, its edges inside kept pixels) and placed. The
// tolerance is what the worst photos measured reach at this size (bench/shrink_fidelity).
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
  const SourcePicture full = LoadSourcePicture(file);
  ASSERT_EQ(full.reduction, 1);
  struct Case {
    const char* name;
    Fit fit;
    DisplayAspect display_aspect;
    std::optional<PixelRect> crop;
    int reduction;  // a fill shows too little of this picture to reduce it
  };
  const Case cases[] = {
      {"whole", Fit::kStretch, DisplayAspect::k640x512, std::nullopt, 2},
      {"cropped", Fit::kStretch, DisplayAspect::k640x512, PixelRect{31, 37, 2563, 1041}, 2},
      {"fitted on a 4:3 display", Fit::kFit, DisplayAspect::k4x3, std::nullopt, 2},
      {"cropped and filled", Fit::kFill, DisplayAspect::k640x512, PixelRect{31, 37, 2563, 1041},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings settings;
    settings.geometry.fit = c.fit;
    settings.geometry.display_aspect = c.display_aspect;
    settings.geometry.crop = c.crop;
    const SourcePicture reduced = LoadSource(file, settings, {}, nullptr);
    ASSERT_EQ(reduced.reduction, c.reduction);
    int largest = 0;
    double total = 0;
    std::size_t count = 0;
    for (const ScreenMode& mode : BitmapModeTable) {
      settings.mode = mode.number;
      const ScaledPicture a = ScalePicture(reduced, settings, true);
      const ScaledPicture b = ScalePicture(full, settings, true);
      ASSERT_TRUE(a.view && a.working && b.view && b.working);
      ASSERT_EQ(a.working_area, b.working_area);
      ASSERT_EQ(a.view_area, b.view_area);
      largest = std::max({largest, LargestDifference(*a.view, *b.view),
                          LargestDifference(*a.working, *b.working)});
      for (std::size_t i = 0; i < a.working->pixel_count(); ++i) {
        total += std::abs(GreenOf(a.working->pixels()[i]) - GreenOf(b.working->pixels()[i]));
      }
      count += a.working->pixel_count();
    }
    EXPECT_LE(largest, c.reduction == 1 ? 0 : kTolerance);
    // The largest differences are rare: the typical pixel is within a level or two.
    EXPECT_LT(total / count, 2.0);
  }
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

bool Inside(const PixelRect& area, int x, int y) {
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// Every pixel different, none of them a palette colour.
std::unique_ptr<RasterImage> Photo(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour(20 + (x * 7 + y) % 200, 30 + (y * 5) % 190, 40 + (x ^ y) % 180);
    }
  }
  return image;
}

TEST(PipelineTest, NeutralGeometryAndAdjustmentsGiveTodaysImages) {
  const auto picture = Photo(227, 149);
  for (const int scaling : {Smooth, Raw}) {
    for (const ScreenMode& mode : BitmapModeTable) {
      ConversionSettings settings;
      settings.mode = mode.number;
      settings.smooth_scaling = scaling == Smooth;
      settings.method = kDitherFloydSteinberg;
      ScaledPicture scaled = ScalePicture(*picture, settings, true);
      AdjustPicture(scaled, *picture, settings);
      const int widths[] = {kViewWidth, mode.width};
      const auto plain = ScaledCopies(*picture, widths, kViewHeight, scaling);
      ASSERT_EQ(Pixels(*scaled.view), Pixels(*plain[0]));
      ASSERT_EQ(Pixels(*scaled.working), Pixels(*plain[1]));
      EXPECT_EQ(Pixels(*RemapWorking(*scaled.working, scaled.working_area, settings)),
                Pixels(*RemapImage(*plain[1], mode.number, settings.method, settings.strength,
                                   settings.palette)));
    }
  }
}

TEST(PipelineTest, TheSourceViewShowsTheWorkingCopysPlacementInEveryMode) {
  const auto picture = Photo(227, 149);
  for (const Fit fit : {Fit::kFit, Fit::kFill}) {
    for (const DisplayAspect aspect : {DisplayAspect::k640x512, DisplayAspect::k4x3}) {
      for (const ScreenMode& mode : BitmapModeTable) {
        SCOPED_TRACE("mode " + std::to_string(mode.number) + " " + FitOf(fit).name + " " +
                     DisplayAspectOf(aspect).name);
        ConversionSettings settings;
        settings.mode = mode.number;
        settings.geometry.fit = fit;
        settings.geometry.display_aspect = aspect;
        settings.geometry.border = 1;
        const Colour border = settings.palette_row()[1];
        const ScaledPicture scaled = ScalePicture(*picture, settings, true);
        ASSERT_TRUE(scaled.view && scaled.working);
        EXPECT_EQ(scaled.working_area, PlaceOnGrids({227, 149}, settings).working.area);
        // Each view pixel is border exactly where the working copy's pixels under it are,
        // and the border is the slot's colour in both.
        for (int y = 0; y < kViewHeight; ++y) {
          for (int x = 0; x < kViewWidth; ++x) {
            const int under = x * mode.width / kViewWidth;
            const bool picture_here = Inside(scaled.view_area, x, y);
            ASSERT_EQ(picture_here, Inside(scaled.working_area, under, y)) << x << "," << y;
            ASSERT_EQ(picture_here, scaled.view->row(y)[x] != border) << x << "," << y;
            ASSERT_EQ(picture_here, scaled.working->row(y)[under] != border) << x << "," << y;
          }
        }
      }
    }
  }
}

// Mode 7 converts the picture placed over the 500 lines its screen covers, on a grid of 320 x
// 250 cells; the source view shows the display, black below the screen.
TEST(PipelineTest, ModeSevenPlacesThePictureOnTheTeletextArea) {
  const auto picture = Photo(227, 149);
  for (const Fit fit : {Fit::kStretch, Fit::kFit, Fit::kFill}) {
    SCOPED_TRACE(FitOf(fit).name);
    ConversionSettings settings;
    settings.mode = 7;
    settings.geometry.fit = fit;
    const ScaledPicture scaled = ScalePicture(*picture, settings, true);
    ASSERT_TRUE(scaled.view && scaled.working);
    EXPECT_EQ(scaled.working->width(), 320);
    EXPECT_EQ(scaled.working->height(), 250);
    const PixelRect& area = scaled.working_area;
    EXPECT_EQ(scaled.view_area, area);
    for (int y = 0; y < kViewHeight; ++y) {
      for (int x = 0; x < kViewWidth; x += 7) {
        const bool picture_here = Inside(scaled.view_area, x, y);
        ASSERT_EQ(picture_here, scaled.view->row(y)[x] != FixedColours[0]) << x << "," << y;
      }
    }
    if (fit == Fit::kFit) {
      // 227 x 149 over 640 x 500 units: as wide as the grid, 149/227 * 640/500 of its height.
      EXPECT_EQ(area.width, 320);
      EXPECT_EQ(area.height, 210);
    } else {
      EXPECT_EQ(area, (PixelRect{0, 0, 320, 250}));
    }
  }
}

TEST(PipelineTest, ModeSevensResultIsTheSearchedScreenShownAsDrawn) {
  const auto picture = Photo(160, 100);
  ConversionSettings settings;
  settings.mode = 7;
  settings.teletext.hold = false;
  const ScaledPicture scaled = ScalePicture(*picture, settings, false);
  ASSERT_TRUE(scaled.working);
  const auto remapped = RemapWorking(*scaled.working, scaled.working_area, settings);
  ASSERT_TRUE(remapped);
  const std::vector<std::uint8_t> searched =
      *SearchTeletextScreen(*scaled.working, settings.teletext, 0, {},
                            TeletextSearchEye(settings.viewing_distance));
  EXPECT_EQ(TeletextMemoryOf(*remapped), searched);
  const auto shown = ScreenAsShown(*remapped, settings.screen_mode());
  ASSERT_TRUE(shown);
  EXPECT_EQ(Pixels(*shown), Pixels(*TeletextOnDisplay(*RenderTeletext(searched))));
  const auto preview = PreviewOf(*remapped, settings);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->width(), kViewWidth);
  EXPECT_EQ(preview->height(), kViewHeight);
  // The score measures against the picture over the screen's lines, the display black around
  // them: a screen drawn exactly so scores nearly nothing.
  const auto reference = ScoreReference(*picture, settings);
  ASSERT_TRUE(reference);
  EXPECT_LT(reference->ScoreOf(*PlacedPicture(*picture, settings, 640, 512)), 0.5);
  EXPECT_GT(ScoreOfResult(*reference, *remapped, settings.screen_mode()), 0.5);

  // The search sees from the settings' viewing distance.
  settings.viewing_distance = kMaxViewingDistance;
  const auto far = RemapWorking(*scaled.working, scaled.working_area, settings);
  ASSERT_TRUE(far);
  const std::vector<std::uint8_t> searched_far =
      *SearchTeletextScreen(*scaled.working, settings.teletext, 0, {},
                            ViewingModel(kMaxViewingDistance));
  EXPECT_EQ(TeletextMemoryOf(*far), searched_far);
  EXPECT_NE(searched_far, searched);
  // Nearer than the search's nearest, it searches as from there.
  settings.viewing_distance = kMinViewingDistance;
  const auto nearest = RemapWorking(*scaled.working, scaled.working_area, settings);
  settings.viewing_distance = kTeletextSearchNearest;
  const auto at_nearest = RemapWorking(*scaled.working, scaled.working_area, settings);
  ASSERT_TRUE(nearest && at_nearest);
  EXPECT_EQ(TeletextMemoryOf(*nearest), TeletextMemoryOf(*at_nearest));
}

TEST(PipelineTest, TheBorderIsExactlyItsSlotAndSpreadsNoErrorIntoThePicture) {
  const auto picture = Photo(480, 640);  // tall: borders left and right
  for (const int method : {kDitherFloydSteinberg, kDitherSierra24A, kDitherBayer4}) {
    ConversionSettings settings;
    settings.mode = 1;
    settings.method = method;
    settings.strength = 100;
    settings.geometry.fit = Fit::kFit;
    settings.geometry.border = 2;
    const ScaledPicture scaled = ScalePicture(*picture, settings, false);
    ASSERT_EQ(scaled.working_area, (PixelRect{64, 0, 192, 256}));
    const auto remapped = RemapWorking(*scaled.working, scaled.working_area, settings);
    ASSERT_TRUE(remapped);
    // The picture part is remapped as if the border were not there.
    const auto alone = RemapImage(*CopyArea(*scaled.working, scaled.working_area), 1, method, 100,
                                  settings.palette);
    const Colour border = settings.palette_row()[2];
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 320; ++x) {
        const Colour expected =
            Inside(scaled.working_area, x, y) ? alone->row(y)[x - 64] : border;
        ASSERT_EQ(remapped->row(y)[x], expected) << x << "," << y;
      }
    }
  }
}

// The optimising method starts from its diffusions of the picture area alone and refines
// towards the picture as placed; the border stays exactly its slot's colour.
TEST(PipelineTest, TheOptimisedMethodRefinesOnlyThePictureAreaTowardsThePictureAsPlaced) {
  const auto picture = Photo(300, 640);
  ConversionSettings settings;
  settings.mode = 2;
  settings.method = kDitherOptimised;
  settings.strength = 100;
  settings.geometry.fit = Fit::kFit;
  settings.geometry.border = 4;
  const ScaledPicture scaled = ScalePicture(*picture, settings, false);
  ASSERT_FALSE(CoversImage(*scaled.working, scaled.working_area));
  const std::optional<QualityReference> reference = ScoreReference(*picture, settings);
  ASSERT_TRUE(reference);
  const auto optimised = RemapWorking(*scaled.working, scaled.working_area, settings, {},
                                      &*reference);
  ASSERT_TRUE(optimised);
  const Colour border = settings.palette_row()[4];
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 160; ++x) {
      if (!Inside(scaled.working_area, x, y)) {
        ASSERT_EQ(optimised->row(y)[x], border) << x << "," << y;
      }
    }
  }
  const double score = reference->ScoreOf(*optimised);
  for (const OptimisedStart& start : kOptimisedStarts) {
    ConversionSettings diffusion = settings;
    diffusion.method = start.method;
    diffusion.scan = start.scan;
    diffusion.match = start.match;
    diffusion.strength = start.strength(settings.strength);
    EXPECT_LT(score, reference->ScoreOf(
                         *RemapWorking(*scaled.working, scaled.working_area, diffusion)));
  }
}

TEST(PipelineTest, ABorderSlotTheModeLacksIsSlotZero) {
  ConversionSettings settings;
  settings.geometry.border = 3;
  settings.mode = 1;
  EXPECT_EQ(settings.border_slot(), 3);
  settings.mode = 0;  // two colours
  EXPECT_EQ(settings.border_slot(), 0);
  EXPECT_EQ(settings.border_colour(), settings.palette_row()[0]);
}

TEST(PipelineTest, GeometryInPicturePixelsMeetsAReducedDecodingByItsReduction) {
  // A picture of 2 x 2 blocks and its decoding at half size: one pixel per block.
  const SourcePicture half{Photo(150, 100), 300, 200, 2};
  auto full = CreateBlankImage(300, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) full->row(y)[x] = half.image->row(y / 2)[x / 2];
  }
  for (const Fit fit : {Fit::kStretch, Fit::kFit, Fit::kFill}) {
    ConversionSettings settings;
    settings.geometry.fit = fit;
    settings.geometry.crop = PixelRect{40, 20, 220, 140};
    SCOPED_TRACE(FitOf(fit).name);
    const ScaledPicture from_full = ScalePicture(*full, settings, true);
    const ScaledPicture from_half = ScalePicture(half, settings, true);
    EXPECT_EQ(from_half.working_area, from_full.working_area);
    EXPECT_EQ(Pixels(*from_half.working), Pixels(*from_full.working));
    EXPECT_EQ(Pixels(*from_half.view), Pixels(*from_full.view));
    settings.adjustments.normalize = true;
    EXPECT_EQ(PictureLevels(half, settings), PictureLevels(*full, settings));
  }
}

}  // namespace
}  // namespace zarbex
