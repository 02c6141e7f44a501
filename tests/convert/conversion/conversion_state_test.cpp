#include "convert/conversion/conversion_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "convert/dither/auto_palette.h"
#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/files/boot_disc.h"
#include "convert/files/dfs_reader.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_decoder.h"
#include "convert/search/remap_stage.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "support/picture_files.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// Records every call the state makes, as short lines.
class RecordingView : public ConversionView {
 public:
  void ShowSourceImage(const RasterImage* image) override { Record("source", image); }
  void ShowPreviewImage(const RasterImage* image) override {
    Record("preview", image);
    shown_preview = image ? CloneImage(*image) : nullptr;
  }
  void SetSourceCaption(const std::string& text) override { calls.push_back("caption " + text); }
  void ShowPaletteSwatches(const PaletteTable& palette, int mode) override {
    calls.push_back("swatches " + std::to_string(mode));
    swatch_row = palette.RowOf(mode);
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::unique_ptr<RasterImage> shown_preview;
  PaletteTable::Row swatch_row{};

 private:
  void Record(const std::string& what, const RasterImage* image) {
    calls.push_back(what + (image ? " " + std::to_string(image->width()) + "x" +
                                        std::to_string(image->height())
                                  : " none"));
  }
};

// Keeps each piece of work until the test runs it, so that a test can change the state while
// work is pending, cancel it, and choose when and in what order it runs.
class HeldRunner : public WorkRunner {
 public:
  struct Held {
    std::shared_ptr<WorkToken> token;
    std::function<void()> work;
    std::function<void()> apply;
  };
  void Run(std::shared_ptr<WorkToken> token, std::function<void()> work,
           std::function<void()> apply) override {
    held.push_back({std::move(token), std::move(work), std::move(apply)});
  }
  // Runs the oldest piece held, however it was cancelled, and applies it.
  void RunOldest() {
    Held next = std::move(held.front());
    held.erase(held.begin());
    next.work();
    next.apply();
  }
  void RunAll() {
    while (!held.empty()) RunOldest();
  }
  std::vector<Held> held;
};

std::unique_ptr<RasterImage> Gradient(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour(x * 255 / width, y * 255 / height, (x * y) & 255);
    }
  }
  return image;
}

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

class ConversionStateTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterPictureDecoders();
    TakeReportedErrors();
  }

  std::string WritePicture(const std::string& name, const RasterImage& image) {
    return testing_support::WritePngFile(dir_, name, image);
  }

  testing_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
  RecordingView view_;
};

TEST_F(ConversionStateTest, StartsEmptyWithDefaultsAndShowsNothing) {
  ConversionState state(view_);
  EXPECT_EQ(state.mode().number, 2);
  EXPECT_EQ(state.method(), 0);
  EXPECT_TRUE(state.smooth_scaling());
  EXPECT_FALSE(state.HasPicture());
  EXPECT_EQ(state.source_view(), nullptr);
  EXPECT_EQ(state.working(), nullptr);
  EXPECT_EQ(state.remapped(), nullptr);
  EXPECT_EQ(state.preview(), nullptr);
  const PaletteTable defaults = DefaultPaletteTable();
  for (int mode = 0; mode <= 8; ++mode) EXPECT_EQ(state.palette().RowOf(mode), defaults.RowOf(mode));
  EXPECT_TRUE(view_.calls.empty());
}

TEST_F(ConversionStateTest, OpeningShowsCaptionSourceAndPreview) {
  ConversionState state(view_);
  const std::string path = WritePicture("cat.jpg", *Gradient(1024, 768));
  state.OpenPicture(path);
  EXPECT_EQ(view_.Take(), (std::vector<std::string>{
                              "caption Source Image: cat.jpg (1024 x 768 pixels)",
                              "preview none", "source 320x256", "swatches 2", "preview 320x256"}));
  EXPECT_EQ(state.working()->width(), 160);
  EXPECT_EQ(state.working()->height(), 256);
  EXPECT_EQ(state.remapped()->width(), 160);
  EXPECT_EQ(state.picture()->width(), 1024);
}

// A picture that came only in part is shown, and its caption says so.
TEST_F(ConversionStateTest, IncompletePictureSaysSoInTheCaption) {
  ConversionState state(view_);
  // Noise, which compresses little: half the file holds about half the rows.
  auto noise = CreateBlankImage(200, 150);
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < noise->pixel_count(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise->pixels()[i] = seed >> 8;
  }
  const std::string whole = WritePicture("whole.png", *noise);
  std::string bytes = testing_support::ReadFileBytes(whole);
  bytes.resize(bytes.size() / 2);
  const std::string cut = (dir_ / "cut.png").string();
  testing_support::WriteFileBytes(cut, bytes);
  state.OpenPicture(cut);
  ASSERT_TRUE(state.HasPicture());
  EXPECT_EQ(view_.Take().front(), "caption Source Image: cut.png (200 x 150 pixels, incomplete)");
  EXPECT_TRUE(TakeReportedErrors().empty());
  state.OpenPicture(whole);
  EXPECT_EQ(view_.Take().front(), "caption Source Image: whole.png (200 x 150 pixels)");
}

// Each change reruns the stages from the first one it touches: the view sees the source view
// again only when it is rebuilt, and the working copy is kept unless the scale stage reruns.
TEST_F(ConversionStateTest, EachChangeRerunsFromTheFirstStageItTouches) {
  struct Case {
    const char* change;
    std::function<void(ConversionState&)> apply;
    bool rescales_view;
    bool rescales_working;
  };
  const Case cases[] = {
      {"mode", [](ConversionState& s) { s.SelectMode(1); }, false, true},
      {"smoothing", [](ConversionState& s) { s.SetSmoothScaling(false); }, true, true},
      {"method", [](ConversionState& s) { s.SelectMethod(kDitherSimple); }, false, false},
      {"scan order", [](ConversionState& s) { s.SetScanOrder(ScanOrder::kSerpentine); }, false,
       false},
      {"colour matching",
       [](ConversionState& s) { s.SetColourMatch(ColourMatch::kPerceptual); }, false, false},
      {"slot", [](ConversionState& s) { s.SetPaletteSlot(1, FixedColours[4]); }, false, false},
      {"auto palette",
       [](ConversionState& s) { s.RunAutoPalette(AutoPaletteChoice::kSecondMethod); }, false,
       false},
      {"reset palette", [](ConversionState& s) { s.ResetCurrentPalette(); }, false, false},
      {"refresh", [](ConversionState& s) { s.RefreshPreview(); }, false, false},
      {"fit", [](ConversionState& s) { s.SetFit(Fit::kFill); }, true, true},
      {"display aspect", [](ConversionState& s) { s.SetDisplayAspect(DisplayAspect::k4x3); },
       true, true},
      {"crop", [](ConversionState& s) { s.SetCrop(PixelRect{10, 5, 100, 50}); }, true, true},
      {"border slot", [](ConversionState& s) { s.SetBorderSlot(3); }, false, false},
      // The adjustments rerun from the scaled copies: new images, the scale stage kept.
      {"adjustments", [](ConversionState& s) { s.SetAdjustments({.brightness = 10}); }, true,
       true},
  };
  const std::string path = WritePicture("p.png", *Gradient(200, 90));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ConversionState state(view_);
    state.OpenPicture(path);
    const RasterImage* view = state.source_view();
    const RasterImage* working = state.working();
    view_.Take();
    c.apply(state);
    std::vector<std::string> expected;
    if (c.rescales_view) expected.push_back("source 320x256");
    for (const char* call : {"swatches", "preview 320x256"}) {
      expected.push_back(std::string(call) + (call == std::string("swatches")
                                                  ? " " + std::to_string(state.mode().number)
                                                  : ""));
    }
    EXPECT_EQ(view_.Take(), expected);
    EXPECT_EQ(state.source_view() != view, c.rescales_view);
    EXPECT_EQ(state.working() != working, c.rescales_working);
  }
}

// A whole set of settings taken at once, as an undo brings it back, gives the screen the
// operations one by one give, and reruns only the stages its changes touch.
TEST_F(ConversionStateTest, ApplyingWholeSettingsMatchesTheOperationsOneByOne) {
  const std::string path = WritePicture("p.png", *Gradient(200, 90));
  ConversionState stepwise(view_);
  stepwise.OpenPicture(path);
  const ConversionSettings start = stepwise.settings();
  stepwise.SelectMode(5);
  stepwise.SelectMethod(kDitherSierra24A);
  stepwise.SetPaletteSlot(2, FixedColours[6]);
  stepwise.SetFit(Fit::kFit);
  stepwise.SetBorderSlot(1);
  stepwise.SetAdjustments({.contrast = 20, .gamma = 1.5});
  stepwise.SetCrop(PixelRect{20, 10, 150, 70});
  const ConversionSettings end = stepwise.settings();

  ConversionState at_once(view_);
  at_once.OpenPicture(path);
  at_once.ApplySettings(end);
  EXPECT_EQ(at_once.settings(), end);
  EXPECT_EQ(Pixels(*at_once.remapped()), Pixels(*stepwise.remapped()));
  EXPECT_EQ(Pixels(*at_once.source_view()), Pixels(*stepwise.source_view()));
  at_once.ApplySettings(start);
  stepwise.ApplySettings(start);
  EXPECT_EQ(Pixels(*at_once.remapped()), Pixels(*stepwise.remapped()));

  struct Case {
    const char* change;
    std::function<void(ConversionSettings&)> apply;
    bool rescales_view;
  };
  const Case cases[] = {
      {"nothing", [](ConversionSettings&) {}, false},
      {"palette", [](ConversionSettings& s) { s.palette.Set(2, 0, FixedColours[7]); }, false},
      {"method", [](ConversionSettings& s) { s.method = kDitherSimple; }, false},
      {"adjustments", [](ConversionSettings& s) { s.adjustments.saturation = -50; }, true},
      {"crop", [](ConversionSettings& s) { s.geometry.crop = PixelRect{0, 0, 50, 50}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ConversionSettings wanted = at_once.settings();
    c.apply(wanted);
    const RasterImage* view = at_once.source_view();
    view_.Take();
    at_once.ApplySettings(wanted);
    const std::vector<std::string> calls = view_.Take();
    EXPECT_EQ(calls.empty(), c.change == std::string("nothing"));
    EXPECT_EQ(at_once.source_view() != view, c.rescales_view);
    at_once.ApplySettings(start);
  }
  // A crop the picture cannot hold is dropped, the rest taken.
  ConversionSettings too_large = start;
  too_large.mode = 1;
  too_large.geometry.crop = PixelRect{100, 50, 150, 70};
  at_once.ApplySettings(too_large);
  EXPECT_EQ(at_once.mode().number, 1);
  EXPECT_FALSE(at_once.settings().geometry.crop.has_value());
  EXPECT_TRUE(TakeReportedErrors().empty());
}

TEST_F(ConversionStateTest, AdjustmentsBackAtNeutralGiveTheSameBytesAsNone) {
  ConversionState state(view_);
  state.SelectMethod(kDitherFloydSteinberg);
  state.OpenPicture(WritePicture("p.png", *Gradient(300, 200)));
  const auto view = Pixels(*state.source_view());
  const auto remapped = Pixels(*state.remapped());
  const Adjustments changes[] = {{.brightness = 30},
                                 {.contrast = -40},
                                 {.saturation = 60},
                                 {.gamma = 1.8},
                                 {.normalize = true},
                                 {.brightness = -5, .contrast = 20, .saturation = -100}};
  for (const Adjustments& change : changes) {
    state.SetAdjustments(change);
    EXPECT_NE(Pixels(*state.source_view()), view);
    EXPECT_NE(Pixels(*state.remapped()), remapped);
    state.SetAdjustments({});
    EXPECT_EQ(Pixels(*state.source_view()), view);
    EXPECT_EQ(Pixels(*state.remapped()), remapped);
  }
  // Values beyond their ranges are held to the ends.
  state.SetAdjustments({.brightness = 500, .gamma = 0.01});
  EXPECT_EQ(state.settings().adjustments, (Adjustments{.brightness = 100, .gamma = 0.2}));
  // Without a picture an adjustment is only stored.
  ConversionState empty(view_);
  view_.Take();
  empty.SetAdjustments({.contrast = 10});
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_EQ(empty.settings().adjustments.contrast, 10);
}

TEST_F(ConversionStateTest, ACropThatLeavesThePictureIsRefused) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *Gradient(300, 200)));
  view_.Take();
  state.SetCrop(PixelRect{250, 0, 51, 10});
  EXPECT_EQ(TakeReports(),
            (std::vector<ReportedError>{
                {ErrorMessageText("Unable to crop the picture in SetCrop()."),
                 "the crop 250,0,51,10 leaves the picture (300 x 200 pixels)"}}));
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_FALSE(state.settings().geometry.crop);

  // A crop inside is kept while the pictures opened later hold it, and dropped by one that
  // does not.
  state.SetCrop(PixelRect{250, 0, 50, 10});
  EXPECT_EQ(state.settings().geometry.crop, (PixelRect{250, 0, 50, 10}));
  state.OpenPicture(WritePicture("same.png", *Gradient(300, 200)));
  EXPECT_EQ(state.settings().geometry.crop, (PixelRect{250, 0, 50, 10}));
  state.OpenPicture(WritePicture("small.png", *Gradient(200, 200)));
  EXPECT_FALSE(state.settings().geometry.crop);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ConversionStateTest, AFittedPictureKeepsItsPlacementAndBorderThroughEveryChange) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("wide.png", *Gradient(320, 100)));
  state.SetFit(Fit::kFit);
  state.SetBorderSlot(1);
  const auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    const int width = state.mode().width;
    const PixelRect& area = state.working_area();
    const PixelRect& view_area = state.view_area();
    EXPECT_EQ(view_area, (PixelRect{area.x * 320 / width, area.y, area.width * 320 / width,
                                    area.height}));
    const Colour border = state.settings().border_colour();
    // The view, the working copy and the result all show the slot's present colour.
    EXPECT_EQ(state.source_view()->row(0)[0], border);
    EXPECT_EQ(state.working()->row(255)[width - 1], border);
    EXPECT_EQ(state.remapped()->row(0)[0], border);
    EXPECT_EQ(state.remapped()->row(255)[width - 1], border);
  };
  check("fitted");
  EXPECT_EQ(state.working_area(), (PixelRect{0, 78, 160, 100}));
  state.SetPaletteSlot(1, FixedColours[6]);
  check("border colour changed");
  for (const int mode : {0, 1, 8}) {
    view_.Take();
    state.SelectMode(mode);
    // The view follows the mode's grid, which a fit is placed on.
    EXPECT_EQ(view_.calls.front(), "source 320x256");
    check(("mode " + std::to_string(mode)).c_str());
  }
  state.SetDisplayAspect(DisplayAspect::k4x3);
  check("4:3");
  state.SetAdjustments({.brightness = 40});
  check("adjusted");
  EXPECT_EQ(state.settings().border_slot(), 1);
  state.ResetPictureOptions();
  EXPECT_EQ(state.settings().geometry, Geometry{});
  EXPECT_EQ(state.working_area(), (PixelRect{0, 0, 80, 256}));
}

TEST_F(ConversionStateTest, AFailedOpenReportsAndKeepsTheEarlierPicture) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("first.png", *Gradient(64, 48)));
  const RasterImage* picture = state.picture();
  const RasterImage* preview = state.preview();
  view_.Take();
  const std::string broken = (dir_ / "broken.png").string();
  std::ofstream(broken) << "not a picture";
  state.OpenPicture(broken);
  EXPECT_EQ(TakeReports(),
            (std::vector<ReportedError>{
                {ErrorMessageText("Unable to load the picture file (" + broken +
                                  ") in OpenPicture()."),
                 "not a picture in a known format"}}));
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_EQ(state.picture(), picture);
  EXPECT_EQ(state.preview(), preview);
  // Mode changes go on working on the earlier picture.
  state.SelectMode(0);
  EXPECT_EQ(state.working()->width(), 640);
  EXPECT_EQ(view_.Take().back(), "preview 320x256");
}

TEST_F(ConversionStateTest, FailedOpenOnAnEmptyStateStaysEmpty) {
  ConversionState state(view_);
  state.OpenPicture((dir_ / "missing.bmp").string());
  EXPECT_FALSE(state.HasPicture());
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  EXPECT_TRUE(view_.calls.empty());
}

TEST_F(ConversionStateTest, OperationsWithoutAPictureStoreSettingsOnly) {
  ConversionState state(view_);
  state.SelectMode(2);  // already applied: nothing at all
  EXPECT_TRUE(view_.Take().empty());
  state.SelectMode(3);  // no such mode
  EXPECT_EQ(state.mode().number, 2);
  state.SelectMode(0);
  EXPECT_EQ(state.mode().number, 0);
  // Nothing is rebuilt, but the swatches show the new mode's palette at once: were they left on
  // mode 2's eight, a click could store a colour in a slot mode 0 does not have.
  EXPECT_EQ(view_.Take(), std::vector<std::string>{"swatches 0"});
  EXPECT_EQ(view_.swatch_row, state.palette().RowOf(0));
  state.SelectMethod(kDitherNone);  // same code
  EXPECT_TRUE(view_.Take().empty());
  state.SelectMethod(1);  // not a listed method
  EXPECT_TRUE(view_.Take().empty());
  state.SelectMethod(kDitherFloydSteinberg);
  EXPECT_EQ(state.method(), 5);
  EXPECT_EQ(view_.Take(), std::vector<std::string>{"swatches 0"});
  state.SetSmoothScaling(false);
  EXPECT_FALSE(state.smooth_scaling());
  EXPECT_EQ(view_.Take(), std::vector<std::string>{"swatches 0"});
  state.SetPaletteSlot(1, 0x00FFFF);
  EXPECT_EQ(state.palette().Get(0, 1), 0x00FFFFu);
  EXPECT_EQ(view_.Take(), std::vector<std::string>{"swatches 0"});
  state.ResetCurrentPalette();
  EXPECT_EQ(state.palette().Get(0, 1), 0x00FFFFu);
  state.RunAutoPalette(AutoPaletteChoice::kFirstMethod);
  EXPECT_TRUE(view_.Take().empty());
  state.RunBestPalette();
  EXPECT_TRUE(view_.Take().empty());
  bool asked = false;
  state.SaveScreen([&] {
    asked = true;
    return std::string();
  });
  EXPECT_FALSE(asked);
}

TEST_F(ConversionStateTest, SmoothingChosenBeforeOpeningIsUsedByIt) {
  const auto picture = Gradient(333, 100);
  const std::string path = WritePicture("p.png", *picture);
  ConversionState state(view_);
  state.SetSmoothScaling(false);
  state.OpenPicture(path);
  EXPECT_EQ(Pixels(*state.source_view()), Pixels(*ScaledCopy(*picture, 320, 256, Raw)));
  EXPECT_EQ(Pixels(*state.working()), Pixels(*ScaledCopy(*picture, 160, 256, Raw)));
  view_.Take();
  state.SetSmoothScaling(true);
  EXPECT_EQ(view_.Take(),
            (std::vector<std::string>{"source 320x256", "swatches 2", "preview 320x256"}));
  EXPECT_EQ(Pixels(*state.source_view()), Pixels(*ScaledCopy(*picture, 320, 256, Smooth)));
}

TEST_F(ConversionStateTest, PreviewIsTheRemapScaledTheModesWay) {
  const auto picture = Gradient(500, 300);
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *picture));
  state.SelectMethod(kDitherFloydSteinberg);
  for (const ScreenMode& mode : BitmapModeTable) {
    state.SelectMode(mode.number);
    ASSERT_EQ(state.working()->width(), mode.width);
    const auto expected_remap =
        RemapImage(*ScaledCopy(*picture, mode.width, 256, Smooth), mode.number, 5, 50,
                   state.palette());
    EXPECT_EQ(Pixels(*state.remapped()), Pixels(*expected_remap)) << mode.number;
    EXPECT_EQ(Pixels(*view_.shown_preview),
              Pixels(*ScaledCopy(*expected_remap, 320, 256, mode.preview_scaling)))
        << mode.number;
    if (mode.width == 160) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(view_.shown_preview->row(7)[x], state.remapped()->row(7)[x / 2]);
      }
    }
  }
}

// Mode 7: the search's screen, previewed as drawn, saved byte for byte; no palette to change.
TEST_F(ConversionStateTest, ModeSevenPreviewsAndSavesTheSearchedScreen) {
  const auto picture = Gradient(500, 300);
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *picture));
  state.SelectMode(7);
  ASSERT_TRUE(state.working() && state.remapped());
  EXPECT_EQ(state.working()->width(), 320);
  EXPECT_EQ(state.working()->height(), 250);
  const std::vector<std::uint8_t> memory = TeletextMemoryOf(*state.remapped());
  ASSERT_EQ(memory.size(), 1000u);
  EXPECT_EQ(Pixels(*view_.shown_preview),
            Pixels(*ScaledCopy(*TeletextOnDisplay(*RenderTeletext(memory)), 320, 256, Smooth)));
  const PaletteTable before = state.palette();
  state.RunAutoPalette(AutoPaletteChoice::kFirstMethod);
  state.RunBestPalette();
  state.ResetCurrentPalette();
  for (int mode = 0; mode <= 8; ++mode) EXPECT_EQ(state.palette().RowOf(mode), before.RowOf(mode));
  EXPECT_EQ(TeletextMemoryOf(*state.remapped()), memory);

  const std::string path = (dir_ / "title.m7").string();
  ASSERT_TRUE(state.SaveScreen([&] { return path; }));
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(saved, memory);
  // Its boot disc holds the same bytes, loaded at &7C00; a saved dump opens again as the page
  // drawn.
  TakeReportedErrors();
  ASSERT_TRUE(state.SaveDiscImage([&] { return (dir_ / "title.ssd").string(); }));
  EXPECT_TRUE(TakeReportedErrors().empty());
  std::ifstream disc_file(dir_ / "title.ssd", std::ios::binary);
  const auto disc =
      testing_support::ReadDfsCatalogue({std::istreambuf_iterator<char>(disc_file), {}});
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->entries.size(), 3u);
  EXPECT_EQ(disc->entries[0].name, "SCREEN");
  EXPECT_EQ(disc->entries[0].load, 0x37C00u);
  EXPECT_EQ(disc->entries[0].data, std::vector<unsigned char>(memory.begin(), memory.end()));
  state.OpenScreenDump(path, 7);
  ASSERT_TRUE(state.picture());
  EXPECT_EQ(Pixels(*state.picture()), Pixels(*RenderTeletext(memory)));
}

// Mode 7's search is slow work, given to the runner; a setting it does not read searches
// nothing again, and one it reads does.
TEST_F(ConversionStateTest, ModeSevenSearchesOnTheRunnerForWhatItReadsOnly) {
  HeldRunner runner;
  ConversionState state(view_, {}, &runner);
  state.TakePicture(Gradient(200, 120), "g");
  runner.RunAll();
  state.SelectMode(7);
  ASSERT_EQ(runner.held.size(), 1u);
  EXPECT_TRUE(state.busy());
  runner.RunAll();
  ASSERT_TRUE(state.remapped());
  EXPECT_EQ(state.remapped_mode().number, 7);
  state.SelectMethod(kDitherFloydSteinberg);
  state.SetStrength(80);
  state.SetScanOrder(ScanOrder::kSerpentine);
  state.SetColourMatch(ColourMatch::kPerceptual);
  EXPECT_TRUE(runner.held.empty());
  EXPECT_EQ(state.method(), kDitherFloydSteinberg);
  TeletextOptions options;
  options.hold = false;
  state.SetTeletextOptions(options);
  ASSERT_EQ(runner.held.size(), 1u);
  runner.RunAll();
  for (const std::uint8_t byte : TeletextMemoryOf(*state.remapped())) {
    EXPECT_NE(byte & 0x7F, kHoldGraphics);
  }
  // The search sees through the eye's model: a step of the history that changes only the
  // viewing distance searches again too.
  state.SetViewingDistance(kMaxViewingDistance);
  ASSERT_EQ(runner.held.size(), 1u);
  runner.RunAll();
  ConversionSettings nearer = state.settings();
  nearer.viewing_distance = kMinViewingDistance;
  state.ApplySettings(nearer);
  ASSERT_EQ(runner.held.size(), 1u);
  runner.RunAll();
  EXPECT_EQ(state.settings().viewing_distance, kMinViewingDistance);
}

TEST_F(ConversionStateTest, PaletteSurvivesModeSwitchesAndResetsPerMode) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *Gradient(40, 40)));
  state.SelectMode(1);
  state.SetPaletteSlot(1, 0xFF0000);
  EXPECT_EQ(view_.swatch_row[1], 0xFF0000u);
  state.SelectMode(4);
  state.SelectMode(1);
  EXPECT_EQ(state.palette().Get(1, 1), 0xFF0000u);
  EXPECT_EQ(state.palette().Get(5, 1), 0x0000FFu);
  state.ResetCurrentPalette();
  EXPECT_EQ(state.palette().Get(1, 1), 0x0000FFu);
}

TEST_F(ConversionStateTest, AutoPaletteCountsTheSourceView) {
  const auto picture = Gradient(200, 90);
  const std::string path = WritePicture("p.png", *picture);
  for (bool smooth : {true, false}) {
    ConversionState state(view_);
    state.SetSmoothScaling(smooth);
    state.OpenPicture(path);
    state.SelectMode(1);
    for (auto choice : {AutoPaletteChoice::kFirstMethod, AutoPaletteChoice::kSecondMethod}) {
      PaletteTable expected = state.palette();
      AutoPalette(*ScaledCopy(*picture, 320, 256, smooth ? Smooth : Raw), 1,
                  choice == AutoPaletteChoice::kFirstMethod ? 0 : 1, expected);
      state.RunAutoPalette(choice);
      EXPECT_EQ(state.palette().RowOf(1), expected.RowOf(1)) << smooth;
      EXPECT_EQ(view_.swatch_row, expected.RowOf(1));
    }
  }
}

// Red and cyan stripes at mode 1's grid, raw: every palette holding both is exact, and the
// first of them is chosen. The search runs as work given to the runner; cancelled, it leaves
// the palette as it was and shows nothing.
TEST_F(ConversionStateTest, BestPaletteRunsAsWorkAndACancelKeepsThePalette) {
  auto stripes = CreateBlankImage(320, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 320; ++x) stripes->row(y)[x] = FixedColours[(x / 5) % 2 ? 6 : 1];
  }
  const std::string path = WritePicture("stripes.png", *stripes);
  const PaletteTable::Row defaults = DefaultPaletteTable().RowOf(1);
  const PaletteTable::Row best = {FixedColours[0], FixedColours[1], FixedColours[2],
                                  FixedColours[6], defaults[4],     defaults[5],
                                  defaults[6],     defaults[7]};
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    HeldRunner runner;
    ConversionState state(view_, {}, &runner);
    state.SetSmoothScaling(false);
    state.SelectMode(1);
    state.SelectMethod(kDitherFloydSteinberg);
    state.OpenPicture(path);
    runner.RunAll();
    view_.Take();
    state.RunBestPalette();
    ASSERT_EQ(runner.held.size(), 1u);
    EXPECT_TRUE(state.busy());
    EXPECT_TRUE(view_.calls.empty());  // nothing is shown before the search has chosen
    const std::shared_ptr<WorkToken> token = runner.held[0].token;
    if (cancel) token->Cancel();
    runner.RunOldest();
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(state.palette().RowOf(1), cancel ? defaults : best);
    if (cancel) {
      EXPECT_TRUE(view_.Take().empty());
      EXPECT_LT(token->fraction(), 1.0);
    } else {
      EXPECT_EQ(view_.Take(), (std::vector<std::string>{"swatches 1", "preview 320x256"}));
      EXPECT_EQ(view_.swatch_row, best);
      EXPECT_EQ(Pixels(*state.remapped()), Pixels(*stripes));
      EXPECT_GT(token->fraction(), 0.5);  // reported as it went
    }
  }
}

// The optimising method runs as work; cancelled, it keeps the screen it had reached, which is
// shown and saved like any other.
TEST_F(ConversionStateTest, ACancelledOptimisingMethodKeepsTheScreenSoFar) {
  HeldRunner runner;
  ConversionState state(view_, {}, &runner);
  state.OpenPicture(WritePicture("g.png", *Gradient(200, 150)));
  runner.RunAll();
  view_.Take();
  state.SelectMethod(kDitherOptimised);
  // The swatches at once; the preview once the work is applied.
  EXPECT_EQ(view_.Take(), std::vector<std::string>{"swatches 2"});
  ASSERT_EQ(runner.held.size(), 1u);
  runner.held[0].token->Cancel();
  runner.RunOldest();
  EXPECT_EQ(view_.Take(), std::vector<std::string>{"preview 320x256"});
  ASSERT_TRUE(state.remapped());
  const PaletteTable::Row& row = state.palette().RowOf(2);
  for (const Colour p : Pixels(*state.remapped())) {
    ASSERT_NE(std::find(row.begin(), row.end(), p), row.end());
  }
}

// Each change cancels the work still running and supersedes it: whenever the older work ends,
// its result is dropped, and only the newest is shown, as if it had been the only one.
TEST_F(ConversionStateTest, ANewerChangeCancelsAndSupersedesSlowWork) {
  const std::string path = WritePicture("g.png", *Gradient(120, 90));
  HeldRunner runner;
  ConversionState state(view_, {}, &runner);
  state.set_search_threads(3);
  state.SelectMode(8);
  state.SelectMethod(kDitherOptimised);
  state.OpenPicture(path);
  runner.RunOldest();  // the open, which starts the remap
  ASSERT_EQ(runner.held.size(), 1u);
  state.SetStrength(80);
  state.RunBestPalette();
  ASSERT_EQ(runner.held.size(), 3u);
  EXPECT_TRUE(runner.held[0].token->cancelled());
  EXPECT_TRUE(runner.held[1].token->cancelled());
  EXPECT_FALSE(runner.held[2].token->cancelled());
  view_.Take();
  runner.RunOldest();
  runner.RunOldest();
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_EQ(state.remapped(), nullptr);
  EXPECT_TRUE(state.busy());
  runner.RunOldest();
  EXPECT_FALSE(state.busy());

  // The same as one state that did only the last thing asked, its searches on one thread.
  ConversionState alone(view_);
  alone.set_search_threads(1);
  alone.SelectMode(8);
  alone.SelectMethod(kDitherOptimised);
  alone.SetStrength(80);
  alone.OpenPicture(path);
  alone.RunBestPalette();
  EXPECT_EQ(state.palette().RowOf(8), alone.palette().RowOf(8));
  EXPECT_EQ(Pixels(*state.remapped()), Pixels(*alone.remapped()));
  // A fast method shows at once, and supersedes slow work all the same.
  state.SetStrength(60);
  EXPECT_TRUE(state.busy());
  state.SelectMethod(kDitherFloydSteinberg);
  EXPECT_FALSE(state.busy());
  ASSERT_EQ(runner.held.size(), 1u);
  EXPECT_TRUE(runner.held[0].token->cancelled());
  const std::vector<Colour> shown = Pixels(*state.remapped());
  runner.RunOldest();
  EXPECT_EQ(Pixels(*state.remapped()), shown);
}

// The strength is a setting like the others: stored at once, and remapping only when the
// method uses it.
TEST_F(ConversionStateTest, TheStrengthRemapsOnlyWhenTheMethodUsesIt) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *Gradient(90, 70)));
  view_.Take();
  state.SetStrength(70);
  EXPECT_TRUE(view_.Take().empty());  // method None
  EXPECT_EQ(state.settings().strength, 70);
  state.SelectMethod(kDitherFloydSteinberg);
  EXPECT_EQ(Pixels(*state.remapped()),
            Pixels(*RemapImage(*state.working(), 2, kDitherFloydSteinberg, 70, state.palette())));
  view_.Take();
  state.SetStrength(70);
  EXPECT_TRUE(view_.Take().empty());  // no change
  state.SetStrength(150);
  EXPECT_EQ(state.settings().strength, 100);
  EXPECT_EQ(view_.Take(), (std::vector<std::string>{"swatches 2", "preview 320x256"}));
  state.SetStrength(-3);
  EXPECT_EQ(state.settings().strength, 0);
}

// The viewing distance is what the optimising method and the score see through: other methods
// keep their screen when it changes, the optimising one remaps for it.
TEST_F(ConversionStateTest, TheViewingDistanceRemapsOnlyWhatLooksThroughIt) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *Gradient(90, 70)));
  state.SelectMethod(kDitherFloydSteinberg);
  view_.Take();
  state.SetViewingDistance(7);
  EXPECT_TRUE(view_.Take().empty());
  EXPECT_EQ(state.settings().viewing_distance, 7);
  ConversionSettings wanted = state.settings();
  wanted.viewing_distance = 2;
  state.ApplySettings(wanted);
  EXPECT_TRUE(view_.Take().empty());
  EXPECT_EQ(state.settings(), wanted);
  state.SetViewingDistance(0.5);  // nearer than the model goes
  EXPECT_EQ(state.settings().viewing_distance, kMinViewingDistance);
  state.SetViewingDistance(std::nan(""));
  EXPECT_EQ(state.settings().viewing_distance, kMinViewingDistance);

  state.SelectMethod(kDitherOptimised);
  const std::vector<Colour> near = Pixels(*state.remapped());
  view_.Take();
  state.SetViewingDistance(kMaxViewingDistance);
  EXPECT_EQ(view_.Take(), (std::vector<std::string>{"swatches 2", "preview 320x256"}));
  EXPECT_NE(Pixels(*state.remapped()), near);
  EXPECT_TRUE(TakeReportedErrors().empty());
}

// An open reads and decodes on the runner; the picture is taken when that is applied, and a
// later open supersedes an earlier one still pending.
TEST_F(ConversionStateTest, AnOpenIsTakenWhenItsWorkIsAppliedAndTheLastOneWins) {
  const std::string first = WritePicture("first.png", *Gradient(64, 48));
  const std::string second = WritePicture("second.png", *Gradient(80, 60));
  HeldRunner runner;
  ConversionState state(view_, {}, &runner);
  std::vector<std::string> opened;
  state.OpenPicture(first, [&](bool taken) { opened.push_back("first " + std::to_string(taken)); });
  state.OpenPicture(second,
                    [&](bool taken) { opened.push_back("second " + std::to_string(taken)); });
  EXPECT_FALSE(state.HasPicture());
  EXPECT_TRUE(state.busy());
  EXPECT_TRUE(runner.held[0].token->cancelled());
  runner.RunAll();
  EXPECT_EQ(opened, std::vector<std::string>{"second 1"});
  EXPECT_EQ(state.picture_path(), second);
  EXPECT_EQ(view_.Take().front(), "caption Source Image: second.png (80 x 60 pixels)");

  // A cancelled open takes nothing and reports nothing; a failed one reports.
  state.OpenPicture(first, [&](bool taken) { opened.push_back("cancelled " + std::to_string(taken)); });
  runner.held[0].token->Cancel();
  runner.RunAll();
  state.OpenPicture((dir_ / "missing.png").string(),
                    [&](bool taken) { opened.push_back("missing " + std::to_string(taken)); });
  runner.RunAll();
  EXPECT_EQ(opened, (std::vector<std::string>{"second 1", "cancelled 0", "missing 0"}));
  EXPECT_EQ(state.picture_path(), second);
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
}

TEST_F(ConversionStateTest, SaveWritesTheRemappedImage) {
  ConversionState state(view_);
  state.OpenPicture(WritePicture("p.png", *Gradient(90, 70)));
  state.SelectMode(4);
  const std::string target = (dir_ / "out.scr").string();
  state.SaveScreen([&] { return target; });
  const auto expected = EncodeBBCScreen(*state.remapped(), state.mode().number, state.palette());
  std::ifstream in(target, std::ios::binary);
  const std::vector<unsigned char> written((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
  EXPECT_EQ(written, *expected);
  EXPECT_TRUE(fs::exists(target + ".inf"));
  state.SaveScreen([] { return std::string(); });  // cancelled: nothing changes
  EXPECT_TRUE(TakeReportedErrors().empty());
}

TEST_F(ConversionStateTest, SaveDiscImageHoldsWhatSaveWrites) {
  ConversionState state(view_);
  int asked = 0;
  EXPECT_FALSE(state.SaveDiscImage([&] {
    ++asked;
    return std::string();
  }));
  EXPECT_EQ(asked, 0);  // nothing converted yet

  state.OpenPicture(WritePicture("p.png", *Gradient(90, 70)));
  state.SelectMode(8);
  state.SelectMethod(kDitherSierra24A);
  state.SetPaletteSlot(2, FixedColours[5]);
  const std::string screen = (dir_ / "out.scr").string();
  const std::string disc = (dir_ / "out.ssd").string();
  state.SaveScreen([&] { return screen; });
  ASSERT_TRUE(state.SaveDiscImage([&] { return disc; }));
  EXPECT_TRUE(TakeReportedErrors().empty());

  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  };
  // The disc holds exactly the dump Save wrote, with the palette's physical colours.
  const std::vector<int> physical = PhysicalColoursFor(state.palette(), 8);
  EXPECT_EQ(physical[2], 5);
  EXPECT_EQ(read(disc), *MakeBootDisc({8, read(screen), physical, "OUT"}));
}

// A screen dump opened with its mode's palette row in use is the source picture; converted
// again to its own mode with that palette it saves as the same bytes.
TEST_F(ConversionStateTest, AScreenDumpIsTheSourcePictureAndConvertsBackToItself) {
  ConversionState state(view_);
  state.SelectMode(5);
  state.SetPaletteSlot(1, FixedColours[6]);
  state.SetPaletteSlot(2, FixedColours[4]);
  state.SelectMode(2);
  std::vector<unsigned char> dump(10240);
  for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<unsigned char>(i * 37 >> 3);
  const std::string path = (dir_ / "old screen").string();
  testing_support::WriteFileBytes(path, std::string(dump.begin(), dump.end()));
  view_.Take();

  state.OpenScreenDump(path, 5);
  EXPECT_TRUE(TakeReportedErrors().empty());
  EXPECT_EQ(view_.Take(), (std::vector<std::string>{
                              "caption Source Image: old screen (160 x 256 pixels)",
                              "preview none", "source 320x256", "swatches 2", "preview 320x256"}));
  ASSERT_TRUE(state.HasPicture());
  EXPECT_EQ(Pixels(*state.picture()), Pixels(*DecodeBBCScreen(dump, 5, state.palette())));
  EXPECT_EQ(state.mode().number, 2);  // the mode in use stays until the user changes it

  state.SelectMode(5);
  const std::string saved = (dir_ / "saved").string();
  state.SaveScreen([&] { return saved; });
  const std::string bytes = testing_support::ReadFileBytes(saved);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), dump);

  // A dump of the wrong length is reported and changes nothing.
  const RasterImage* picture = state.picture();
  view_.Take();
  state.OpenScreenDump(path, 1);
  const std::vector<ReportedError> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message,
            ErrorMessageText("Screen dump of the wrong length (10240) in LoadBBCScreen()."));
  EXPECT_EQ(reports[0].detail, "A mode 1 screen is 20480 bytes.");
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_EQ(state.picture(), picture);
}

// The picture's own file is never a save's target, under any of its names; a failed open of
// another file leaves the earlier picture's file protected, since the images came from it.
TEST_F(ConversionStateTest, SavesNeverReplaceThePicturesOwnFile) {
  ConversionState state(view_);
  const std::string picture = WritePicture("p.png", *Gradient(90, 70));
  state.OpenPicture(picture);
  EXPECT_EQ(state.picture_path(), picture);
  const std::string damaged = (dir_ / "damaged.png").string();
  std::ofstream(damaged) << "not a picture";
  state.OpenPicture(damaged);
  TakeReportedErrors();
  const std::string link = (dir_ / "link.png").string();
  fs::create_symlink(picture, link);
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before = read(picture);

  state.SaveScreen([&] { return picture; });
  EXPECT_FALSE(state.SaveDiscImage([&] { return link; }));
  EXPECT_EQ(TakeReports(),
            (std::vector<ReportedError>{
                {ErrorMessageText("Unable to replace the picture being converted (" + picture +
                                  ") in WriteBBCScreen()."),
                 "it is the same file as the picture " + picture},
                {ErrorMessageText("Unable to replace the picture being converted (" + link +
                                  ") in WriteBootDisc()."),
                 "it is the same file as the picture " + picture}}));
  EXPECT_EQ(read(picture), before);
  EXPECT_FALSE(fs::exists(picture + ".inf"));
}

// A picture far larger than any screen: halving it still keeps twice the widest grid.
class LargePictureTest : public ConversionStateTest {
 protected:
  void SetUp() override {
    ConversionStateTest::SetUp();
    auto picture = CreateBlankImage(2600, 1100);
    for (int y = 0; y < 1100; ++y) {
      for (int x = 0; x < 2600; ++x) {
        picture->row(y)[x] = MakeColour((x * 7 + y) & 255, (x ^ y) & 255, (x * y) & 255);
      }
    }
    path_ = testing_support::WriteBytesFile(dir_, "big.jpg",
                                            testing_support::EncodeJpeg(*picture, 90));
    full_ = LoadPicture(path_);
  }

  std::string path_;
  std::unique_ptr<RasterImage> full_;
};

TEST_F(LargePictureTest, IsKeptReducedAndCaptionedWithItsTrueSize) {
  ConversionState state(view_);
  state.OpenPicture(path_);
  EXPECT_EQ(view_.Take().front(), "caption Source Image: big.jpg (2600 x 1100 pixels)");
  ASSERT_NE(state.source(), nullptr);
  EXPECT_EQ(state.source()->width, 2600);
  EXPECT_EQ(state.source()->height, 1100);
  EXPECT_EQ(state.source()->reduction, 2);
  EXPECT_EQ(state.picture()->width(), 1300);
  EXPECT_EQ(state.picture()->height(), 550);
  EXPECT_EQ(state.working()->width(), 160);
  // Crops are measured against the true size, not the kept pixels.
  EXPECT_EQ(state.picture_size().width, 2600);
  EXPECT_EQ(state.picture_size().height, 1100);
  // A crop that still shows enough of the picture keeps the reduced one; a smaller one needs
  // the picture's own pixels, which smooth scaling then reads just as it reads a small picture.
  state.SetCrop(PixelRect{31, 37, 2563, 1041});
  EXPECT_EQ(state.source()->reduction, 2);
  state.SetCrop(PixelRect{1999, 601, 600, 499});
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(state.settings().geometry.crop, (PixelRect{1999, 601, 600, 499}));
  EXPECT_EQ(state.source()->reduction, 1);
  EXPECT_EQ(Pixels(*state.working()),
            Pixels(*ScalePicture(*full_, state.settings(), false).working));
}

// Raw scaling samples the full picture's own pixels, decoded from the bytes kept at the open:
// the file may be gone by then.
TEST_F(LargePictureTest, RawScalingAfterASmoothOpenSamplesTheFullPicture) {
  for (const int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    ConversionState state(view_);
    state.SelectMode(mode);
    state.OpenPicture(path_);
    fs::rename(path_, path_ + ".moved");
    state.SetSmoothScaling(false);
    fs::rename(path_ + ".moved", path_);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(state.source()->reduction, 1);
    EXPECT_EQ(Pixels(*state.picture()), Pixels(*full_));
    EXPECT_EQ(Pixels(*state.source_view()), Pixels(*ScaledCopy(*full_, 320, 256, Raw)));
    EXPECT_EQ(Pixels(*state.working()),
              Pixels(*ScaledCopy(*full_, state.mode().width, 256, Raw)));
    // A crop, with its edges inside the reduced picture's pixels, samples the full one too.
    state.SetCrop(PixelRect{333, 71, 1501, 777});
    state.SetFit(Fit::kFill);
    const ScaledPicture expected = ScalePicture(*full_, state.settings(), true);
    EXPECT_EQ(Pixels(*state.source_view()), Pixels(*expected.view));
    EXPECT_EQ(Pixels(*state.working()), Pixels(*expected.working));
  }
}

// Each size is decoded once, when first needed, and kept until another picture is opened.
TEST_F(LargePictureTest, TogglingSmoothingNeverDecodesASizeTwice) {
  for (const bool smooth_at_open : {true, false}) {
    SCOPED_TRACE(smooth_at_open);
    ConversionState state(view_);
    state.SetSmoothScaling(smooth_at_open);
    state.OpenPicture(path_);
    const RasterImage* first = state.picture();
    EXPECT_EQ(first->width(), smooth_at_open ? 1300 : 2600);
    state.SetSmoothScaling(!smooth_at_open);
    const RasterImage* second = state.picture();
    EXPECT_EQ(second->width(), smooth_at_open ? 2600 : 1300);
    for (int toggle = 0; toggle < 2; ++toggle) {
      state.SetSmoothScaling(smooth_at_open);
      EXPECT_EQ(state.picture(), first);
      state.SelectMode(toggle == 0 ? 0 : 2);
      state.SetSmoothScaling(!smooth_at_open);
      EXPECT_EQ(state.picture(), second);
    }
    // Another picture starts afresh.
    state.OpenPicture(WritePicture("small.png", *Gradient(64, 48)));
    EXPECT_EQ(state.picture()->width(), 64);
  }
}

}  // namespace
}  // namespace zarbex
