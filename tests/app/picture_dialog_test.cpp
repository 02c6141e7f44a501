#include "app/picture_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "app/colour_swatch.h"
#include "app/main_window.h"
#include "app/nothing_remembered.h"
#include "app/painted_pixels.h"
#include "app/picture_display.h"
#include "app/qt_image.h"
#include "imaging/decoder_registry.h"
#include "support/picture_files.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

QImage Shown(const PictureDisplay* display) { return display->image(); }

class PictureDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPictureDecoders();
    TakeReportedErrors();
    auto picture = CreateBlankImage(400, 200);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 400; ++x) {
        picture->row(y)[x] = MakeColour(x * 255 / 400, y * 255 / 200, (x * 3 + y) & 255);
      }
    }
    window_.show();
    window_.state().SelectMethod(kDitherFloydSteinberg);
    path_ = testing_support::WritePngFile(temp_.path(), "p.png", *picture);
    window_.state().OpenPicture(path_);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_.busy(); }, 120000));
    window_.picture_options_action()->trigger();
    dialog_ = window_.picture_dialog();
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override { EXPECT_TRUE(TakeReportedErrors().empty()); }

  const ConversionSettings& settings() { return window_.state().settings(); }
  QImage Preview() { return Shown(window_.findChild<PictureDisplay*>("previewImage")); }
  QImage Source() { return Shown(window_.findChild<PictureDisplay*>("sourceImage")); }

  testing_support::TempDir temp_;
  std::string path_;
  NothingRemembered nothing_remembered_;
  MainWindow window_;
  PictureDialog* dialog_ = nullptr;
};

TEST_F(PictureDialogTest, OpensFromTheImageMenuWithoutBlockingAndShowsTheSettings) {
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_FALSE(dialog_->isModal());
  EXPECT_EQ(dialog_->fit_list()->count(), static_cast<int>(FitTable.size()));
  EXPECT_EQ(dialog_->fit_list()->currentText(), FitOf(Fit::kStretch).label);
  EXPECT_EQ(dialog_->aspect_list()->currentText(), DisplayAspectOf(DisplayAspect::k640x512).label);
  EXPECT_FALSE(dialog_->crop_box()->isChecked());
  // The crop fields hold the whole picture and cannot leave it.
  EXPECT_EQ(dialog_->crop_field(2)->value(), 400);
  EXPECT_EQ(dialog_->crop_field(3)->maximum(), 200);
  // Neutral gamma sits in the middle of its slider; the ends are the least and the most.
  EXPECT_EQ(dialog_->gamma()->value(), 0);
  EXPECT_DOUBLE_EQ(PictureDialog::GammaAt(-PictureDialog::kGammaSteps), kGammaMin);
  EXPECT_DOUBLE_EQ(PictureDialog::GammaAt(PictureDialog::kGammaSteps), kGammaMax);
  // Shown again, it is the same dialog.
  window_.picture_options_action()->trigger();
  EXPECT_EQ(window_.picture_dialog(), dialog_);
}

TEST_F(PictureDialogTest, EveryControlUpdatesThePreviewLive) {
  const struct {
    const char* control;
    std::function<void(PictureDialog&)> change;
    std::function<bool(const ConversionSettings&)> applied;
  } cases[] = {
      {"brightness", [](PictureDialog& d) { d.brightness()->setValue(40); },
       [](const ConversionSettings& s) { return s.adjustments.brightness == 40; }},
      {"contrast", [](PictureDialog& d) { d.contrast()->setValue(-30); },
       [](const ConversionSettings& s) { return s.adjustments.contrast == -30; }},
      {"saturation", [](PictureDialog& d) { d.saturation()->setValue(-100); },
       [](const ConversionSettings& s) { return s.adjustments.saturation == -100; }},
      {"gamma", [](PictureDialog& d) { d.gamma()->setValue(50); },
       [](const ConversionSettings& s) {
         return std::abs(s.adjustments.gamma - std::sqrt(5.0)) < 1e-12;
       }},
      {"normalize", [](PictureDialog& d) { d.normalize()->setChecked(true); },
       [](const ConversionSettings& s) { return s.adjustments.normalize; }},
      {"fit",
       [](PictureDialog& d) { d.fit_list()->setCurrentIndex(d.fit_list()->findData(1)); },
       [](const ConversionSettings& s) { return s.geometry.fit == Fit::kFit; }},
      {"crop",
       [](PictureDialog& d) {
         d.crop_field(0)->setValue(100);
         d.crop_box()->setChecked(true);
       },
       [](const ConversionSettings& s) {
         // The width taken in, so that the crop stays inside the picture.
         return s.geometry.crop == PixelRect{100, 0, 300, 200};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const QImage before = Preview();
    c.change(*dialog_);
    EXPECT_TRUE(c.applied(settings()));
    EXPECT_NE(Preview(), before);
    dialog_->reset_button()->click();
    EXPECT_EQ(settings().geometry, Geometry{});
    EXPECT_TRUE(settings().adjustments.neutral());
    EXPECT_EQ(Preview(), before);
    // The controls show the neutral values again.
    EXPECT_EQ(dialog_->brightness()->value(), 0);
    EXPECT_FALSE(dialog_->crop_box()->isChecked());
    EXPECT_EQ(dialog_->crop_field(0)->value(), 0);
    EXPECT_FALSE(dialog_->border_slot()->isEnabled());
  }
}

// Every step of a drag applies at once, whatever the method: the source view follows the
// drag, and with the optimising method each step's search supersedes the one before, so the
// preview ends as the last step's alone.
TEST_F(PictureDialogTest, EveryStepOfADragAppliesAndTheLastSearchWins) {
  for (const int method : {kDitherFloydSteinberg, kDitherOptimised}) {
    SCOPED_TRACE(method);
    window_.state().SelectMethod(method);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_.busy(); }, 120000));
    const Adjustments before = settings().adjustments;
    dialog_->brightness()->setSliderDown(true);
    for (const int step : {10, 20, 30}) {
      const QImage source = Source();
      dialog_->brightness()->setValue(before.brightness + step);
      EXPECT_EQ(settings().adjustments.brightness, before.brightness + step);
      EXPECT_NE(Source(), source);
    }
    dialog_->gamma()->setSliderDown(true);
    dialog_->gamma()->setValue(dialog_->gamma()->value() + 50);
    EXPECT_DOUBLE_EQ(settings().adjustments.gamma,
                     PictureDialog::GammaAt(dialog_->gamma()->value()));
    EXPECT_EQ(dialog_->findChild<QLabel*>("gammaValue")->text(),
              QString::number(PictureDialog::GammaAt(dialog_->gamma()->value()), 'f', 2));
    dialog_->brightness()->setSliderDown(false);
    dialog_->gamma()->setSliderDown(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_.busy(); }, 120000));

    HeadlessView view;
    ConversionState alone(view, settings());
    alone.OpenPicture(path_);
    EXPECT_EQ(ToQImage(*window_.state().remapped()), ToQImage(*alone.remapped()));
    EXPECT_EQ(Preview(), ToQImage(*alone.preview()));
    window_.state().SetAdjustments({});
  }
}

TEST_F(PictureDialogTest, AGammaTheSliderCannotShowIsKeptWhileOtherControlsMove) {
  window_.state().SetAdjustments({.gamma = 2.2});
  EXPECT_EQ(dialog_->gamma()->value(), PictureDialog::GammaPosition(2.2));
  dialog_->contrast()->setValue(25);
  EXPECT_EQ(settings().adjustments, (Adjustments{.contrast = 25, .gamma = 2.2}));
}

TEST_F(PictureDialogTest, ADragOnTheSourceViewCropsToWhatItCovers) {
  auto* display = window_.findChild<PictureDisplay*>("sourceImage");
  const QPoint edge = display->contentsRect().topLeft();
  const auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(display, Qt::LeftButton, {}, edge + from);
    QTest::mouseMove(display, edge + (from + to) / 2);
    QTest::mouseMove(display, edge + to);
    QTest::mouseRelease(display, Qt::LeftButton, {}, edge + to);
  };
  // The 400 x 200 picture stretched over the 320 x 256 view: 1.25 by 0.78125 pixels a view
  // pixel.
  drag({80, 64}, {239, 191});
  EXPECT_EQ(settings().geometry.crop, (PixelRect{100, 50, 200, 100}));
  EXPECT_TRUE(dialog_->crop_box()->isChecked());
  EXPECT_EQ(dialog_->crop_field(2)->value(), 200);
  // Dragged again, the crop is of what the view now shows, and a drag from right to left is
  // the same rectangle.
  drag({319, 255}, {160, 0});
  EXPECT_EQ(settings().geometry.crop, (PixelRect{200, 50, 100, 100}));
  // A click crops nothing; nor does anything once the dialog is closed.
  drag({10, 10}, {10, 10});
  dialog_->close();
  drag({0, 0}, {100, 100});
  EXPECT_EQ(settings().geometry.crop, (PixelRect{200, 50, 100, 100}));
}

TEST_F(PictureDialogTest, TheBorderAndTheScreenShapeOfAFit) {
  EXPECT_FALSE(dialog_->border_slot()->isEnabled());
  dialog_->fit_list()->setCurrentIndex(dialog_->fit_list()->findData(1));
  ASSERT_TRUE(dialog_->border_slot()->isEnabled());
  dialog_->border_slot()->setValue(4);
  EXPECT_EQ(settings().geometry.border, 4);
  const Colour blue = settings().palette_row()[4];
  EXPECT_EQ(dialog_->border_swatch()->colour(), blue);
  // A 2:1 picture on the 640 x 512 display: 160 of 256 rows, the rest border.
  EXPECT_EQ(window_.state().working_area(), (PixelRect{0, 48, 160, 160}));
  EXPECT_EQ(Source().pixel(0, 0), ToQImage(*window_.state().source_view()).pixel(0, 0));
  EXPECT_EQ(QColor(Preview().pixel(0, 0)), QColor(RedOf(blue), GreenOf(blue), BlueOf(blue)));
  dialog_->aspect_list()->setCurrentIndex(
      dialog_->aspect_list()->findData(static_cast<int>(DisplayAspect::k4x3)));
  EXPECT_EQ(window_.state().working_area(), (PixelRect{0, 42, 160, 171}));
  // In a mode of four colours slot 4 is not there: the border is slot 0, and the swatch says so.
  window_.state().SelectMode(1);
  EXPECT_EQ(dialog_->border_swatch()->colour(), settings().palette_row()[0]);
}

// Return in a field applies what was typed there, and only that: the dialog stays open and
// no other option moves.
TEST_F(PictureDialogTest, ReturnInACropFieldAppliesOnlyWhatWasTyped) {
  dialog_->brightness()->setValue(30);
  dialog_->crop_box()->setChecked(true);
  QSpinBox* width = dialog_->crop_field(2);
  width->selectAll();
  QTest::keyClicks(width, "250");
  EXPECT_EQ(settings().geometry.crop, (PixelRect{0, 0, 400, 200}));  // not at every digit
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_EQ(settings().geometry.crop, (PixelRect{0, 0, 250, 200}));
  EXPECT_EQ(settings().adjustments.brightness, 30);
  EXPECT_TRUE(dialog_->isVisible());
  QTest::keyClick(width, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(settings().adjustments.brightness, 30);
  EXPECT_TRUE(dialog_->crop_box()->isChecked());
}

// The swatch beside the border slot shows that slot's colour while a fit leaves a border, and
// is hatched, as an unused slot is, while none does.
TEST_F(PictureDialogTest, TheBorderSwatchShowsTheBorderColour) {
  ColourSwatch* swatch = dialog_->border_swatch();
  const auto colours = [swatch] {
    const QImage inside = Painted(swatch, 1).copy(swatch->contentsRect());
    QSet<QRgb> seen;
    for (int y = 0; y < inside.height(); ++y) {
      for (int x = 0; x < inside.width(); ++x) seen.insert(inside.pixel(x, y) | 0xff000000);
    }
    return seen;
  };
  EXPECT_GE(colours().size(), 2);
  dialog_->fit_list()->setCurrentIndex(dialog_->fit_list()->findData(static_cast<int>(Fit::kFit)));
  dialog_->border_slot()->setValue(3);
  EXPECT_EQ(colours(), QSet<QRgb>{qRgb(255, 255, 0)});  // mode 2's slot 3: yellow
  EXPECT_EQ(swatch->focusPolicy(), Qt::NoFocus);
  window_.state().SetPaletteSlot(3, FixedColours[6]);
  EXPECT_EQ(colours(), QSet<QRgb>{qRgb(0, 255, 255)});
}

}  // namespace
}  // namespace zarbex
