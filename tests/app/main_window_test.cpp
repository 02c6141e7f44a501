/*
 * Drives a MainWindow through its own widgets, actions and keys, and checks what it shows against
 * what the conversion functions produce on their own for the same settings. The fixture swaps each
 * dialog for a lambda that counts the call, records what it was asked with, and returns an answer
 * the test has set beforehand. Because of this, a test can set open_answer_, save_answer_ or
 * pick_answer_ and then trigger an action without any real requester appearing. CountingWindow
 * counts swatch repaints as a measure of refreshes, and Settle waits out slow background work
 * before results are read. Each test gets its own temporary folder and must take every error it
 * provokes, because TearDown expects none left.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/colour_swatch.h"
#include "app/dialog_runner.h"
#include "app/message_boxes.h"
#include "app/nothing_remembered.h"
#include "app/painted_pixels.h"
#include "app/picture_dialog.h"
#include "app/picture_display.h"
#include "app/qt_image.h"
#include "app/qt_print.h"
#include "app/zoom_view.h"
#include "convert/dither/auto_palette.h"
#include "convert/dither/remap_image.h"
#include "convert/files/dfs_reader.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_decoder.h"
#include "convert/machine/screen_encoder.h"
#include "convert/machine/teletext_render.h"
#include "convert/search/best_palette.h"
#include "convert/search/remap_stage.h"
#include "convert/settings/teletext_options.h"
#include "imaging/decoder_registry.h"
#include "support/picture_files.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// The window with every refresh counted (each starts by repainting the swatches) and the
// strength each refresh remapped with.
class CountingWindow : public MainWindow {
 public:
  // Every refresh starts with this call, so counting here counts refreshes. A strength is recorded
  // only while the state has a working image, so refreshes made before a picture is open leave
  // strengths_remapped empty. The base call still runs, so the swatches are painted as usual.
  void ShowPaletteSwatches(const PaletteTable& palette, int mode) override {
    ++refreshes;
    if (state().working()) strengths_remapped.push_back(state().settings().strength);
    MainWindow::ShowPaletteSwatches(palette, mode);
  }
  // Calls made while the MainWindow base is still being constructed reach MainWindow's own
  // ShowPaletteSwatches rather than this override. A freshly constructed window therefore starts
  // at zero.
  int refreshes = 0;
  std::vector<int> strengths_remapped;
};

// Waits until the window's slow work (an open, the optimising method, a search) is applied.
void Settle(MainWindow& window) {
  // qWaitFor processes events while it polls, for up to two minutes. A failed ASSERT inside this
  // helper returns only from Settle, so the calling test carries on and reports further
  // mismatches.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }, 120000));
}

// Red rises from left to right, green from top to bottom, and blue follows a mixed pattern, so
// every mode and method has detail to work on. For example, x 100 of 200 gives red 100 * 255 / 200
// = 127. Because x stops at width - 1, red never quite reaches 255.
std::unique_ptr<RasterImage> Gradient(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour(x * 255 / width, y * 255 / height, (x * 7 + y * 3) & 255);
    }
  }
  return image;
}

// The image a display currently holds, as the tests compare it, rather than what is painted on
// screen.
QImage Shown(const PictureDisplay* display) { return display->image(); }

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Decoders must be registered before any picture is opened. Errors left over from an earlier
    // test are taken here, so TearDown's check sees only this test's errors.
    RegisterPictureDecoders();
    TakeReportedErrors();
    // The process id and the test name keep the folders of parallel runs and of separate tests
    // apart.
    dir_ = fs::temp_directory_path() /
           ("zarbex_window_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The dialogs are redirected before the window is shown, so no real requester can open during
    // any test.
    Answer(window_);
    window_.show();
  }

  // Points a window's dialogs at the test's answers, noting what each was asked with.
  void Answer(MainWindow& window) {
    // Each lambda captures this, so it writes into the fixture's fields. A second window passed to
    // Answer shares the same answers and counters.
    WindowDialogs& dialogs = window.dialogs();
    // An empty open_answer_ acts as a cancelled requester, which is what
    // ACancelledOpenChangesNothing relies on.
    dialogs.ask_open_path = [this](const QString& folder) {
      ++open_asked_;
      open_folder_ = folder;
      return open_answer_;
    };
    dialogs.ask_auto_method = [this] {
      ++question_asked_;
      return auto_answer_;
    };
    // pick_current_ keeps the colour the selector was started on. An empty pick_answer_ stands for
    // a selector closed without a choice.
    dialogs.pick_colour = [this](Colour current, QPoint) {
      ++picks_;
      pick_current_ = current;
      return pick_answer_;
    };
    // The save and disc requesters write the same folder and name fields, so after both have run
    // these fields hold whichever was asked last.
    dialogs.ask_save_path = [this](const QString& folder, const QString& name) {
      ++save_asked_;
      save_folder_ = folder;
      save_name_ = name;
      return save_answer_;
    };
    dialogs.ask_disc_path = [this](const QString& folder, const QString& name) {
      ++disc_asked_;
      save_folder_ = folder;
      save_name_ = name;
      return disc_answer_;
    };
    dialogs.show_about = [this] { ++about_shown_; };
  }

  // Makes the window the active one, as the keyboard needs.
  void Activate() {
    // Keyboard shortcuts reach the window only once it is the active one. A failed wait returns
    // from Activate alone, not from the test.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  void TearDown() override {
    // Any test that provokes a reported error must take it itself, or this expectation fails.
    fs::remove_all(dir_);
    EXPECT_TRUE(TakeReportedErrors().empty());
  }

  template <typename T>
  T* Find(const char* name) {
    // A missing widget adds a failure tagged with its name, and then nullptr is returned.
    T* widget = window_.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  std::string WritePicture(const std::string& name, const RasterImage& image) {
    // Writes the image as a PNG into the test's folder and returns the full path, ready to serve
    // as an open answer.
    return testing_support::WritePngFile(dir_, name, image);
  }

  // Opens a gradient picture through File, Open.
  void OpenGradient() {
    // open_answer_ is set before the trigger because ask_open_path hands it back during the
    // trigger itself. Settle is needed because opening runs as slow work.
    picture_ = Gradient(200, 150);
    open_answer_ = WritePicture("gradient.png", *picture_);
    window_.open_action()->trigger();
    Settle(window_);
    ASSERT_TRUE(window_.state().HasPicture());
  }

  // The preview the state should show for its current settings at a strength.
  QImage ExpectedPreview(int strength) {
    // Recomputes the preview independently of the window: the working image is remapped with the
    // state's mode, method and palette at the given strength, then scaled to 320 x 256 with the
    // mode's preview scaling. An equal preview proves the window remapped with that strength.
    const ConversionState& state = window_.state();
    auto remapped = RemapImage(*state.working(), state.mode().number, state.method(), strength,
                               state.palette());
    return ToQImage(*ScaledCopy(*remapped, 320, 256, state.mode().preview_scaling));
  }

  // Declared before window_, so it is constructed before the window and destroyed after it.
  NothingRemembered nothing_remembered_;
  CountingWindow window_;
  fs::path dir_;
  std::unique_ptr<RasterImage> picture_;
  std::string open_answer_;
  QString open_folder_;
  // Defaults to the first method, so an Auto Palette click proceeds unless a test resets this
  // answer.
  std::optional<AutoPaletteChoice> auto_answer_ = AutoPaletteChoice::kFirstMethod;
  std::optional<Colour> pick_answer_;
  // Stays InvalidColour until a pick records the colour its selector started on.
  Colour pick_current_ = InvalidColour;
  std::string save_answer_;
  std::string disc_answer_;
  QString save_folder_;
  QString save_name_;
  // Counts of how often each dialog was asked. ClicksOnTheImageDisplaysDoNothing sums them to
  // prove no dialog opened.
  int open_asked_ = 0;
  int question_asked_ = 0;
  int picks_ = 0;
  int save_asked_ = 0;
  int disc_asked_ = 0;
  int about_shown_ = 0;
};

TEST_F(MainWindowTest, StartsWithTheDefaultsAndNothingRemapped) {
  EXPECT_EQ(window_.windowTitle(), "Zarbex 0.7");
  const auto* modes = Find<QComboBox>("modeList");
  // The six graphics modes in their order, then teletext after them.
  ASSERT_EQ(modes->count(), 7);
  // The list's positions are not the mode numbers. Position 3 is mode 4, 4 is mode 5, 5 is mode 8
  // and 6 is mode 7, which is why tests that pick by setCurrentIndex use these positions.
  const char* labels[] = {"Mode 0", "Mode 1", "Mode 2", "Mode 4", "Mode 5", "Mode 8", "Mode 7"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(modes->itemText(i), labels[i]);
  EXPECT_EQ(modes->currentText(), "Mode 2");
  EXPECT_FALSE(modes->isEditable());
  const auto* methods = Find<QComboBox>("methodList");
  // The original four first, in their order; later methods follow them.
  ASSERT_EQ(methods->count(), static_cast<int>(MethodTable.size()));
  // Later tests rely on position 2 being Floyd-Steinberg and position 3 being Sierra 2 4A.
  const char* first_four[] = {"None", "Simple", "Floyd-Steinberg", "Sierra 2 4A"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(methods->itemText(i), first_four[i]);
  EXPECT_EQ(methods->currentText(), "None");
  EXPECT_FALSE(methods->isEditable());
  const auto* strength = Find<QSlider>("strength");
  EXPECT_EQ(strength->orientation(), Qt::Horizontal);
  EXPECT_EQ(strength->minimum(), 0);
  EXPECT_EQ(strength->maximum(), 100);
  EXPECT_EQ(strength->value(), 50);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "50%");
  EXPECT_EQ(Find<QLabel>("strengthValue")->alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_TRUE(Find<QCheckBox>("smoothScaling")->isChecked());
  EXPECT_EQ(Find<QCheckBox>("smoothScaling")->text(), "Smooth Image Scaling");
  EXPECT_EQ(Find<QPushButton>("autoPalette")->text(), "Auto Palette");
  EXPECT_EQ(Find<QPushButton>("resetPalette")->text(), "Reset Palette");
  EXPECT_EQ(Find<QLabel>("strengthCaption")->text(), "Strength:");
  EXPECT_EQ(Find<QLabel>("methodCaption")->text(), "Method:");
  EXPECT_EQ(Find<QLabel>("modeCaption")->text(), "Screen Mode:");
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(), "Source Image");
  EXPECT_EQ(Find<QGroupBox>("previewFrame")->title(), "Preview Image");
  EXPECT_EQ(Find<QGroupBox>("imageFrame")->title(), "Image Options");
  EXPECT_EQ(Find<QGroupBox>("paletteFrame")->title(), "Palette Options");
  EXPECT_EQ(Find<QGroupBox>("ditherFrame")->title(), "Dither Options");
  EXPECT_TRUE(Shown(Find<PictureDisplay>("sourceImage")).isNull());
  EXPECT_TRUE(Shown(Find<PictureDisplay>("previewImage")).isNull());
  // The default mode 2 has eight slots, so all eight swatches hold the fixed colours in order and
  // all of them are clickable.
  for (int slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(window_.swatch(slot)->colour(), FixedColours[slot]) << slot;
    EXPECT_TRUE(window_.swatch(slot)->clickable()) << slot;
  }
  // No picture has been opened and no setting changed, so the override has not been reached.
  EXPECT_EQ(window_.refreshes, 0);
  EXPECT_EQ(window_.state().mode().number, 2);
  // The status line is a label carried inside the menu bar, found there by its object name.
  EXPECT_EQ(window_.menuBar()->findChild<QLabel*>("status")->text(), "");
}

// It starts at the default size, which is also the smallest, and may be made larger.
TEST_F(MainWindowTest, StartsAtTheDefaultSizeAndMayBeEnlarged) {
  // The default size is also the minimum, so the window can never be made smaller than the layout
  // it was built for.
  EXPECT_EQ(window_.size(), QSize(710, 400));
  EXPECT_EQ(window_.minimumSize(), QSize(710, 400));
  EXPECT_GT(window_.maximumWidth(), 4000);
  EXPECT_GT(window_.maximumHeight(), 4000);
  // A window manager that honours them offers the sizes whole multiples of the images fill.
  EXPECT_EQ(window_.baseSize(), QSize(710, 400));
  // One step adds 640 columns and 256 rows, which doubles both 320 x 256 images side by side. From
  // the base size this gives 1350 x 656, the size the next test resizes to.
  EXPECT_EQ(window_.sizeIncrement(), QSize(640, 256));
  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  // The menu bar takes its height out of the 400 rows.
  const QWidget* client = window_.centralWidget();
  // With a menu bar 20 rows high, for example, the client would sit at y 20 and be 710 x 380.
  EXPECT_EQ(client->geometry(),
            QRect(0, window_.menuBar()->height(), 710, 400 - window_.menuBar()->height()));
}

// Enlarged, the two images grow to twice their size, drawn pixel for pixel, and the controls
// keep their places relative to them; made small again, everything is back where it started.
TEST_F(MainWindowTest, AnEnlargedWindowShowsTheImagesAtAWholeMultiple) {
  // Floyd-Steinberg is chosen, so the preview has dithered detail and a wrong scaling would show
  // in the comparison.
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  QWidget* client = window_.centralWidget();
  // Collects the geometry of one control from each group, so the sizes before enlarging can be
  // compared with those after shrinking back.
  const auto places = [this] {
    std::vector<QRect> rects;
    for (const char* name : {"sourceImage", "previewImage", "modeList", "swatch3", "autoPalette",
                             "strength", "strengthValue", "ditherFrame"}) {
      rects.push_back(Find<QWidget>(name)->geometry());
    }
    return rects;
  };
  const std::vector<QRect> before = places();
  // Exactly one size increment in each direction, so the images may double.
  window_.resize(710 + 640, 400 + 256);
  QApplication::processEvents();
  ASSERT_EQ(client->size(), QSize(1350, 656 - window_.menuBar()->height()));
  auto* preview = Find<PictureDisplay>("previewImage");
  // The image is shown at twice 320 x 256. The 644 x 516 geometry adds the two-pixel edge on each
  // side.
  EXPECT_EQ(preview->shown_size(), QSize(640, 512));
  // The source now ends at 15 + 644 = 659, and the preview keeps the same 31-column gap after it,
  // so it starts at 690 instead of 370.
  EXPECT_EQ(preview->geometry(), QRect(690, 20, 644, 516));
  EXPECT_EQ(Find<QWidget>("sourceImage")->geometry(), QRect(15, 20, 644, 516));
  // Controls below the images move down by the 256 rows the images gained, so the mode list goes
  // from y 310 to 566.
  EXPECT_EQ(Find<QWidget>("modeList")->pos(), QPoint(85, 310 + 256));
  // The palette controls move right by 320, half the added width, while the strength value at 669
  // moves by the full 640.
  EXPECT_EQ(Find<QWidget>("swatch3")->geometry(), QRect(300 + 320, 310 + 256, 28, 28));
  EXPECT_EQ(Find<QWidget>("strengthValue")->geometry(), QRect(660 + 640, 350 + 256, 35, 15));
  const QImage shown = Shown(preview);
  // Painted renders the widget at device pixel ratio 1. The drawn area must equal a
  // nearest-neighbour doubling, where each preview pixel becomes a 2 x 2 block.
  EXPECT_EQ(Painted(preview, 1).copy(QRect(preview->contentsRect().topLeft(), QSize(640, 512))),
            shown.scaled(640, 512, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  // A change while enlarged shows at the enlarged size too.
  Find<QComboBox>("modeList")->setCurrentIndex(0);
  // The mode change above produced a new preview, and it still appears at the enlarged size.
  EXPECT_EQ(preview->shown_size(), QSize(640, 512));
  // Shrinking back is processed before the comparison, so the layout has settled.
  window_.resize(710, 400);
  QApplication::processEvents();
  // Every collected geometry must come back unchanged, which proves enlarging leaves no lasting
  // offset.
  EXPECT_EQ(places(), before);
  EXPECT_EQ(preview->shown_size(), QSize(320, 256));
}

TEST_F(MainWindowTest, MenusHaveMnemonicsAndTheUsualKeys) {
  QStringList menus;
  QStringList items;
  for (QAction* menu : window_.menuBar()->actions()) {
    if (!menu->isVisible()) continue;
    menus << menu->text();
    for (QAction* item : menu->menu()->actions()) {
      // An action without a shortcut still gets the space, so such items end in a blank, as in
      // "Save &Disc Image... ".
      items << (item->isSeparator() ? QString("-")
                                    : item->text() + " " + item->shortcut().toString());
    }
  }
  // Top-level menus that are hidden are skipped, so only the visible ones are compared.
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Options", "&Help"}));
  EXPECT_EQ(items, (QStringList{"&Open... Ctrl+O", "&Save... Ctrl+S", "Save &Disc Image... ", "-",
                                "Open &BBC Screen... ", "Open &Recent ",
                                "&Convert Pictures to Folder... ", "-", "E&xit Ctrl+Q",
                                "&Undo Ctrl+Z", "&Redo Ctrl+Shift+Z", "&Zoom View ", "&Serpentine Scan ", "Colour &Matching ",
                                "&Best Palette ", "Mode &7 ", "Viewing &Distance ", "-",
                                "&Picture Options... ", "&About F1"}));
  // Positions 3 and 7 are separators, which puts the screen opener at 4, the recent menu at 5 and
  // Exit at 8.
  const QList<QAction*> file = window_.menuBar()->actions()[0]->menu()->actions();
  EXPECT_EQ(file[0], window_.open_action());
  EXPECT_EQ(file[1], window_.save_action());
  EXPECT_EQ(file[2], window_.save_disc_action());
  EXPECT_EQ(file[4], window_.open_screen_action());
  EXPECT_EQ(file[5]->menu(), window_.recent_menu());
  EXPECT_EQ(file[6], window_.convert_pictures_action());
  EXPECT_EQ(file[8], window_.exit_action());
  EXPECT_EQ(window_.options_menu()->actions().back(), window_.picture_options_action());
}

// The scan order and the colour matching are in the Options menu; each change remaps at once.
TEST_F(MainWindowTest, TheOptionsMenuSetsTheScanOrderAndTheColourMatching) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);  // Floyd-Steinberg
  EXPECT_FALSE(window_.serpentine_action()->isChecked());
  EXPECT_TRUE(window_.match_action(ColourMatch::kClassic)->isChecked());
  // The baseline is taken after the method change, so only the two menu changes are counted.
  const int refreshes = window_.refreshes;
  window_.serpentine_action()->trigger();
  EXPECT_EQ(window_.state().settings().scan, ScanOrder::kSerpentine);
  window_.match_action(ColourMatch::kPerceptual)->trigger();
  EXPECT_EQ(window_.state().settings().match, ColourMatch::kPerceptual);
  EXPECT_FALSE(window_.match_action(ColourMatch::kClassic)->isChecked());
  // Each of the two triggers must remap at once, one refresh apiece.
  EXPECT_EQ(window_.refreshes, refreshes + 2);
  // An independent remap with the default mode 2 and strength 50, serpentine scan and perceptual
  // distance must match the window's result pixel for pixel.
  const auto expected =
      RemapImage(*window_.state().working(), 2, kDitherFloydSteinberg, 50,
                 window_.state().palette(),
                 {ScanOrder::kSerpentine, ColourDistance(ColourMatch::kPerceptual)});
  EXPECT_EQ(ToQImage(*window_.state().remapped()), ToQImage(*expected));
}

// Mode 7 colours its screen with control codes: the palette's controls are greyed, with a note,
// and come back with a graphics mode.
TEST_F(MainWindowTest, ModeSevenGreysThePaletteControls) {
  OpenGradient();
  QComboBox* modes = Find<QComboBox>("modeList");
  const auto* frame = Find<QGroupBox>("paletteFrame");
  EXPECT_EQ(frame->title(), "Palette Options");
  // findData looks the entry up by its mode number, whatever its position in the list.
  modes->setCurrentIndex(modes->findData(7));
  EXPECT_EQ(window_.state().mode().number, 7);
  // The row search is slow work: the palette's controls are greyed while it runs.
  EXPECT_FALSE(Find<QPushButton>("autoPalette")->isEnabled());
  // Settle waits for the row search to finish. After that the palette controls must stay greyed
  // because of the mode, not because the search is running.
  Settle(window_);
  for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
    EXPECT_FALSE(window_.swatch(slot)->clickable()) << slot;
  }
  EXPECT_FALSE(Find<QPushButton>("autoPalette")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("resetPalette")->isEnabled());
  EXPECT_FALSE(window_.best_palette_action()->isEnabled());
  // Saving and disc images stay enabled in mode 7, unlike the palette controls.
  EXPECT_TRUE(window_.save_disc_action()->isEnabled());  // a boot disc shows mode 7 too
  EXPECT_TRUE(window_.save_action()->isEnabled());
  EXPECT_TRUE(frame->title().contains("mode 7"));
  EXPECT_TRUE(window_.teletext_menu()->isEnabled());
  EXPECT_FALSE(Find<QComboBox>("methodList")->isEnabled());
  EXPECT_FALSE(window_.serpentine_action()->isEnabled());
  ASSERT_TRUE(window_.state().remapped());
  // In mode 7 the remapped result is 40 wide rather than a full-width pixel image.
  EXPECT_EQ(window_.state().remapped()->width(), 40);
  EXPECT_TRUE(window_.state().preview());

  // Returning to mode 2 has to re-enable everything that mode 7 greyed.
  modes->setCurrentIndex(modes->findData(2));
  for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
    EXPECT_TRUE(window_.swatch(slot)->clickable()) << slot;
  }
  EXPECT_TRUE(Find<QPushButton>("autoPalette")->isEnabled());
  EXPECT_TRUE(window_.best_palette_action()->isEnabled());
  EXPECT_TRUE(window_.save_disc_action()->isEnabled());
  EXPECT_EQ(frame->title(), "Palette Options");
  EXPECT_FALSE(window_.teletext_menu()->isEnabled());
  EXPECT_TRUE(Find<QComboBox>("methodList")->isEnabled());
  EXPECT_TRUE(window_.serpentine_action()->isEnabled());
}

// Options, Mode 7 narrows the codes the search may use; an undo brings them back, checked.
TEST_F(MainWindowTest, TheModeSevenOptionsNarrowTheCodesAndUndo) {
  OpenGradient();
  QComboBox* modes = Find<QComboBox>("modeList");
  modes->setCurrentIndex(modes->findData(7));
  Settle(window_);
  const auto codes_used = [&] {
    std::set<int> codes;
    // Bytes whose low seven bits fall below 0x20 are counted as control codes. Masking the top bit
    // counts 0x9E and 0x1E as the same code 0x1E.
    for (const std::uint8_t byte : TeletextMemoryOf(*window_.state().remapped())) {
      if ((byte & 0x7F) < 0x20) codes.insert(byte & 0x7F);
    }
    return codes;
  };
  // The pair of codes that option k, once turned off, must keep out of the screen.
  const std::set<int> narrowed[] = {{0x1E, 0x1F}, {0x19, 0x1A}, {0x1C, 0x1D}};
  // Each option starts checked and is turned off in turn. Earlier options stay off, so each new
  // search runs under all the restrictions so far, but only the newest pair is checked.
  for (int option = 0; option < 3; ++option) {
    QAction* action = window_.teletext_action(option);
    ASSERT_TRUE(action->isChecked());
    action->trigger();
    Settle(window_);
    for (const int code : codes_used()) EXPECT_FALSE(narrowed[option].count(code)) << code;
  }
  const TeletextOptions none = window_.state().settings().teletext;
  EXPECT_FALSE(none.hold || none.separated || none.background);
  // One undo brings back only the last option turned off, index 2, while option 1 stays off.
  window_.undo_action()->trigger();
  Settle(window_);
  EXPECT_TRUE(window_.teletext_action(2)->isChecked());
  EXPECT_TRUE(window_.state().settings().teletext.background);
  EXPECT_FALSE(window_.teletext_action(1)->isChecked());
}

// Options, Mode 7, Caption puts a line of text in the bottom row, Caption at Top moves it, a
// cancelled question changes nothing, and an undo takes the caption away again.
TEST_F(MainWindowTest, ACaptionFromTheMenuLandsInItsRowAndUndoes) {
  OpenGradient();
  QComboBox* modes = Find<QComboBox>("modeList");
  modes->setCurrentIndex(modes->findData(7));
  Settle(window_);
  // Returns one row of the teletext memory as a string of kTeletextColumns bytes, so find can
  // search it.
  const auto row_text = [&](int row) {
    const std::vector<std::uint8_t> memory = TeletextMemoryOf(*window_.state().remapped());
    return std::string(memory.begin() + row * kTeletextColumns,
                       memory.begin() + (row + 1) * kTeletextColumns);
  };
  std::optional<std::string> answer = "HELLO \xc2\xa3";  // the pound sign has its own code
  // The prompt is ignored. answer is captured by reference, so resetting it later turns the same
  // lambda into a cancelled question.
  window_.dialogs().ask_caption = [&](const std::string&) { return answer; };
  window_.caption_action()->trigger();
  Settle(window_);
  // The caption goes into the bottom row by default, and the expected text there holds '#' where
  // the caption had its last character.
  EXPECT_NE(row_text(kTeletextRows - 1).find("HELLO #"), std::string::npos);
  // The top row must not carry the caption while it sits at the bottom.
  EXPECT_EQ(row_text(0).find("HELLO"), std::string::npos);

  // Moving the caption to the top is a separate setting, so it becomes its own step for the undos
  // below.
  window_.caption_top_action()->trigger();
  Settle(window_);
  EXPECT_NE(row_text(0).find("HELLO #"), std::string::npos);

  // With the answer reset, the question is cancelled, and the stored caption must stay exactly as
  // it was.
  answer.reset();
  window_.caption_action()->trigger();
  Settle(window_);
  EXPECT_EQ(window_.state().settings().teletext.caption, "HELLO \xc2\xa3");

  // Undos run newest first, so the first undo only moves the caption back down and the second
  // removes it.
  window_.undo_action()->trigger();  // the move to the top
  window_.undo_action()->trigger();  // the caption
  Settle(window_);
  EXPECT_TRUE(window_.state().settings().teletext.caption.empty());
  EXPECT_FALSE(window_.caption_top_action()->isChecked());
  EXPECT_EQ(row_text(kTeletextRows - 1).find("HELLO"), std::string::npos);
}

// The question itself: the line holds no more than the row has room for.
TEST(CaptionQuestionTest, TheLineHoldsWhatTheRowHasRoomFor) {
  QInputDialog dialog;
  // The dialog starts from the current caption, and maxLength stops typing beyond kMaxCaption
  // characters.
  SetUpCaptionQuestion(dialog, "TITLE");
  EXPECT_EQ(dialog.textValue(), "TITLE");
  auto* line = dialog.findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->maxLength(), kMaxCaption);
}

// The viewing distance is chosen by name or as a number, is what the searches see, and is
// remembered; a method that does not look through the eye's model does not remap for it.
TEST_F(MainWindowTest, TheViewingDistanceIsChosenByNameOrNumberAndRemembered) {
  OpenGradient();
  const std::vector<QAction*>& actions = window_.distance_actions();
  // One action for each named distance, plus a final Custom action that asks for a number.
  ASSERT_EQ(actions.size(), std::size(kNamedViewingDistances) + 1);
  EXPECT_EQ(actions[1]->text(), "Desk (monitor): 3.5 picture heights");
  // Position 1 is the default, and its label gives the number in picture heights.
  EXPECT_TRUE(actions[1]->isChecked());
  Find<QComboBox>("methodList")->setCurrentIndex(2);  // Floyd-Steinberg
  const int refreshes = window_.refreshes;
  // Floyd-Steinberg is a method of the kind described above, so the distance changes while the
  // refresh count stays the same.
  actions[2]->trigger();
  EXPECT_EQ(window_.state().settings().viewing_distance, kNamedViewingDistances[2].distance);
  EXPECT_EQ(window_.refreshes, refreshes);
  std::optional<double> answer = 5.5;
  double asked = 0;  // the distance the dialog starts from
  // The dialog is given the current distance, so asked shows where the question started.
  window_.dialogs().ask_viewing_distance = [&](double current) {
    asked = current;
    return answer;
  };
  actions.back()->trigger();
  EXPECT_EQ(asked, kNamedViewingDistances[2].distance);
  EXPECT_EQ(window_.state().settings().viewing_distance, 5.5);
  // Once a number is chosen, the Custom item's label carries it.
  EXPECT_EQ(actions.back()->text(), "&Custom: 5.5 picture heights...");
  EXPECT_TRUE(actions.back()->isChecked());
  // A cancelled question keeps both the value and the checked Custom item.
  answer.reset();  // cancelled: nothing changes
  actions.back()->trigger();
  EXPECT_EQ(window_.state().settings().viewing_distance, 5.5);
  EXPECT_TRUE(actions.back()->isChecked());
  // The new window is built after this trigger, so it reads the distance as it was just stored.
  actions[0]->trigger();
  CountingWindow next;
  EXPECT_EQ(next.state().settings().viewing_distance, kNamedViewingDistances[0].distance);
  EXPECT_TRUE(next.distance_actions()[0]->isChecked());
}

// The third way to choose a palette, beside the Auto Palette button's two.
TEST_F(MainWindowTest, BestPaletteIsGreyedWithoutAPictureAndChoosesByTheScore) {
  EXPECT_FALSE(window_.best_palette_action()->isEnabled());
  OpenGradient();
  EXPECT_TRUE(window_.best_palette_action()->isEnabled());
  QComboBox* modes = Find<QComboBox>("modeList");
  modes->setCurrentIndex(modes->findData(1));
  Find<QComboBox>("methodList")->setCurrentIndex(2);  // Floyd-Steinberg
  const ConversionState& state = window_.state();
  ConversionSettings expected = state.settings();
  // The expected palette is searched independently over the whole 320 x 256 area, scored against a
  // reference made from the source with a copy of the settings. UsePalette then puts the found
  // colours into that copy.
  const BestPalette best =
      FindBestPalette(*state.working(), {0, 0, 320, 256},
                      *ScoreReference(*state.source(), expected), expected);
  // If the search found nothing, there would be no expected palette to compare with.
  ASSERT_TRUE(best.found);
  UsePalette(expected, best.colours);
  const int refreshes = window_.refreshes;
  window_.best_palette_action()->trigger();
  // The search runs as slow work, so the window is busy straight after the trigger.
  EXPECT_TRUE(window_.busy());
  Settle(window_);
  // Only mode 1's row is compared, since only that row is changed by the search.
  EXPECT_EQ(state.palette().RowOf(1), expected.palette.RowOf(1));
  // Applying the found palette must cost exactly one refresh.
  EXPECT_EQ(window_.refreshes, refreshes + 1);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(window_.swatch(slot)->colour(), expected.palette.Get(1, slot)) << slot;
  }
  // Without a delay of zero the progress dialog never appears for a search this short, and after
  // Settle none may remain.
  EXPECT_EQ(window_.findChild<QProgressDialog*>("progress"), nullptr);
}

// Slow work runs while the window stays free; its progress shows after a delay from the action
// that started it, in a dialog that leaves the window enabled, and Cancel stops the work: the
// optimising method keeps the screen it had reached.
TEST_F(MainWindowTest, SlowWorkShowsProgressLeavesTheWindowFreeAndCancels) {
  OpenGradient();
  Find<QComboBox>("modeList")->setCurrentIndex(0);  // the widest grid: the longest search
  // With no delay, the progress dialog appears as soon as the work starts.
  window_.set_progress_delay_ms(0);
  const int refreshes = window_.refreshes;
  // The optimising method is looked up by its constant, not by a list position.
  Find<QComboBox>("methodList")->setCurrentIndex(
      Find<QComboBox>("methodList")->findData(kDitherOptimised));
  // The swatches are repainted synchronously when the method changes, before the slow remap has
  // finished.
  EXPECT_EQ(window_.refreshes, refreshes + 1);  // the swatches at once
  EXPECT_TRUE(window_.busy());
  QProgressDialog* dialog = nullptr;
  // Waits until the dialog exists and is visible. Its pointer is kept for the checks that follow.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    dialog = window_.findChild<QProgressDialog*>("progress");
    return dialog && dialog->isVisible();
  }));
  // Non-modal, so the window and its slider stay usable while the work runs.
  EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
  EXPECT_EQ(dialog->labelText(), "Working on the screen...");
  EXPECT_TRUE(window_.isEnabled());
  EXPECT_TRUE(Find<QSlider>("strength")->isEnabled());
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Cancel");
  // Cancelling stops the work, and the dialog is gone once the window settles.
  cancel->click();
  Settle(window_);
  EXPECT_EQ(window_.findChild<QProgressDialog*>("progress"), nullptr);
  ASSERT_NE(window_.state().remapped(), nullptr);
  // 640 is mode 0's full width, so a complete screen was kept rather than nothing.
  EXPECT_EQ(window_.state().remapped()->width(), 640);
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")),
            ToQImage(*window_.state().preview()));
}

// A change made while slow work runs supersedes it: only the newest result is shown, the same
// as when nothing else had been asked for; a save waits for it.
TEST_F(MainWindowTest, AChangeDuringSlowWorkSupersedesIt) {
  OpenGradient();
  // Position 5 of the list is mode 8.
  Find<QComboBox>("modeList")->setCurrentIndex(5);  // mode 8
  auto* methods = Find<QComboBox>("methodList");
  methods->setCurrentIndex(methods->findData(kDitherOptimised));
  auto* strength = Find<QSlider>("strength");
  // Two steps take the strength from 50 to 52, each one arriving while the optimising search is
  // still running.
  QTest::keyClick(strength, Qt::Key_Right);
  QTest::keyClick(strength, Qt::Key_Right);
  EXPECT_TRUE(window_.busy());
  save_answer_ = (dir_ / "screen").string();
  // The save has to wait for the newest result, so the window is no longer busy once it returns.
  window_.save_action()->trigger();
  EXPECT_FALSE(window_.busy());

  // A separate state, built with the window's final settings and opened once, gives the result
  // with no superseded work in between. The window must match it in result, preview and saved
  // bytes.
  HeadlessView view;
  ConversionState alone(view, window_.state().settings());
  alone.OpenPicture(open_answer_);
  // 52 confirms that both key presses reached the settings.
  ASSERT_EQ(alone.settings().strength, 52);
  EXPECT_EQ(ToQImage(*window_.state().remapped()), ToQImage(*alone.remapped()));
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), ToQImage(*alone.preview()));
  const std::string saved = testing_support::ReadFileBytes(save_answer_);
  // The saved file must hold exactly the mode 8 encoding of that same result.
  const auto expected = EncodeBBCScreen(*alone.remapped(), 8, alone.palette());
  EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.end()), *expected);
}

TEST_F(MainWindowTest, KeysReachTheMenuItems) {
  Activate();
  // F1 reaches About from the active window, with no dialog of the test's own involved.
  QTest::keyClick(&window_, Qt::Key_F1);
  EXPECT_EQ(about_shown_, 1);
  QTest::keyClick(&window_, Qt::Key_S, Qt::ControlModifier);
  // Ctrl+S does nothing while there is no converted screen.
  EXPECT_EQ(save_asked_, 0);  // nothing to save yet
  QTest::keyClick(&window_, Qt::Key_O, Qt::ControlModifier);
  // open_answer_ is still empty here, so this open is asked and then cancelled.
  EXPECT_EQ(open_asked_, 1);
  OpenGradient();
  QTest::keyClick(&window_, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(save_asked_, 1);
  // Alt and a menu's underlined letter open it.
  QTest::keyClick(&window_, Qt::Key_F, Qt::AltModifier);
  // The File menu is the menu bar's first action.
  QMenu* file = window_.menuBar()->actions()[0]->menu();
  // Alt+F opens the menu asynchronously, so the check waits for up to two seconds.
  EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000));
  QTest::keyClick(file, Qt::Key_Escape);
  // Ctrl+Q exits, which hides the window.
  QTest::keyClick(&window_, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window_.isVisible());
}

// One expected placement: the control's object name, its geometry in the client area, and the size
// of its contents inside the edge.
struct Placement {
  const char* name;
  QRect geometry;
  QSize inside;  // empty: the control has no edge to look inside
};

TEST_F(MainWindowTest, ControlsSitAtTheirPlacesAndAreNotHiddenByTheFrames) {
  // Each image is 324 x 260, which holds 320 x 256 inside a two-pixel edge. The swatches are 28 x
  // 28 around 24 x 24.
  const Placement placements[] = {
      {"sourceImage", {15, 20, 324, 260}, {320, 256}},
      {"previewImage", {370, 20, 324, 260}, {320, 256}},
      {"sourceFrame", {5, 5, 345, 285}, {}},
      {"previewFrame", {360, 5, 345, 285}, {}},
      {"strength", {520, 350, 140, 20}, {}},
      {"strengthCaption", {475, 350, 45, 15}, {}},
      {"methodCaption", {475, 315, 50, 15}, {}},
      {"modeCaption", {15, 315, 70, 15}, {}},
      {"smoothScaling", {15, 350, 125, 15}, {}},
      {"autoPalette", {210, 345, 115, 20}, {}},
      {"resetPalette", {335, 345, 115, 20}, {}},
      {"ditherFrame", {465, 295, 240, 80}, {}},
      {"imageFrame", {5, 295, 190, 80}, {}},
      {"paletteFrame", {200, 295, 260, 80}, {}},
      {"strengthValue", {660, 350, 35, 15}, {}},
      {"swatch0", {210, 310, 28, 28}, {24, 24}},
      {"swatch1", {240, 310, 28, 28}, {24, 24}},
      {"swatch2", {270, 310, 28, 28}, {24, 24}},
      {"swatch3", {300, 310, 28, 28}, {24, 24}},
      {"swatch4", {330, 310, 28, 28}, {24, 24}},
      {"swatch5", {360, 310, 28, 28}, {24, 24}},
      {"swatch6", {390, 310, 28, 28}, {24, 24}},
      {"swatch7", {420, 310, 28, 28}, {24, 24}},
  };
  QWidget* client = window_.centralWidget();
  for (const Placement& placement : placements) {
    SCOPED_TRACE(placement.name);
    QWidget* control = Find<QWidget>(placement.name);
    ASSERT_NE(control, nullptr);
    // Every listed control must be a direct child of the client area, so its geometry is in the
    // same coordinates as the table.
    EXPECT_EQ(control->parentWidget(), client);
    EXPECT_EQ(control->geometry(), placement.geometry);
    if (placement.inside.isValid()) {
      // The contents start at (2, 2), inset by the edge on each side.
      EXPECT_EQ(control->contentsRect(),
                QRect(QPoint(2, 2), placement.inside));  // a two-pixel edge
    }
    // Frames are skipped because a frame's centre can fall on a control inside it. For every other
    // control, the widget at its centre must be the control itself, which shows no frame or
    // sibling covers it.
    if (!qobject_cast<QGroupBox*>(control)) {
      EXPECT_EQ(client->childAt(control->geometry().center()), control);
    }
  }
  // The lists: their place and width; the height depends on the style's closed list.
  for (const auto& [name, x, y, width] :
       {std::tuple{"methodList", 525, 310, 170}, {"modeList", 85, 310, 100}}) {
    // The combo box height is left to the style. Only the position, the width and being
    // unobstructed are checked.
    SCOPED_TRACE(name);
    QWidget* list = Find<QWidget>(name);
    EXPECT_EQ(list->pos(), QPoint(x, y));
    EXPECT_EQ(list->width(), width);
    EXPECT_EQ(client->childAt(list->geometry().center()), list);
  }
}

TEST_F(MainWindowTest, EveryCaptionFitsItsFixedBox) {
  for (const char* name : {"strengthCaption", "methodCaption", "modeCaption", "strengthValue"}) {
    const QLabel* label = Find<QLabel>(name);
    // The caption text must fit the label's contents, both in width and, just below, in height.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
              label->contentsRect().width())
        << name;
    EXPECT_LE(label->fontMetrics().height(), label->height()) << name;
  }
  const QLabel* value = Find<QLabel>("strengthValue");
  // "100%" is the widest value the strength label ever shows, so it must fit as well.
  EXPECT_LE(value->fontMetrics().horizontalAdvance("100%"), value->width());
  const QCheckBox* smooth = Find<QCheckBox>("smoothScaling");
  // The check box's preferred width, including its indicator, must fit the width it was given.
  EXPECT_LE(smooth->sizeHint().width(), smooth->width());
}

TEST_F(MainWindowTest, TabReadsTheControlsFromTopLeftToBottomRightAndWraps) {
  Activate();
  // Tab with the keyboard, forwards and back, noting where the focus goes.
  const auto walk = [this](Qt::KeyboardModifiers modifiers) {
    std::vector<std::string> chain;
    // Each walk starts from the mode list with a tab focus reason, so the chain is read from the
    // same place each time.
    Find<QWidget>("modeList")->setFocus(Qt::TabFocusReason);
    // Twenty presses are more than one full cycle, so the wrap back to the start is recorded too.
    for (int i = 0; i < 20; ++i) {
      chain.push_back(QApplication::focusWidget()->objectName().toStdString());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    }
    return chain;
  };
  // Without a picture: mode 2's eight swatches, and the palette buttons are greyed.
  const std::vector<std::string> without = walk(Qt::NoModifier);
  // Without a picture, the two greyed palette buttons take no focus, leaving twelve stops.
  const std::vector<std::string> expected = {
      "modeList", "swatch0",    "swatch1",       "swatch2", "swatch3", "swatch4", "swatch5",
      "swatch6",  "swatch7",    "methodList",    "smoothScaling",       "strength"};
  // The walk must have gone at least one step past the expected stops before the wrap is checked.
  ASSERT_GE(without.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(without.begin(), without.begin() + expected.size()),
            expected);
  // The stop after strength must be the mode list again.
  EXPECT_EQ(without[expected.size()], "modeList");  // wraps

  OpenGradient();
  // Mode 0's swatches 2 to 7 cannot be clicked and drop out of the chain, while the palette
  // buttons, now enabled, join it.
  Find<QComboBox>("modeList")->setCurrentIndex(0);  // two colours: two swatches
  const std::vector<std::string> with = walk(Qt::NoModifier);
  const std::vector<std::string> expected_with = {
      "modeList", "swatch0", "swatch1", "methodList", "smoothScaling", "autoPalette",
      "resetPalette", "strength", "modeList"};
  EXPECT_EQ(std::vector<std::string>(with.begin(), with.begin() + expected_with.size()),
            expected_with);
  // Shift+Tab walks the same chain in reverse, so from the mode list it goes to strength and then
  // to resetPalette.
  const std::vector<std::string> back = walk(Qt::ShiftModifier);
  EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + 3),
            (std::vector<std::string>{"modeList", "strength", "resetPalette"}));
}

// The keys first reach the mode list, where they are seen to act, rather than the strength.
TEST_F(MainWindowTest, TheFocusStartsOnTheModeList) {
  Activate();
  // With no focus set by the test, the window must have put its first focus on the mode list.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->objectName(), "modeList");
  QTest::keyClick(focus, Qt::Key_Right);
  // The key must not have reached the slider, which is still at its default of 50.
  EXPECT_EQ(Find<QSlider>("strength")->value(), 50);
  EXPECT_EQ(window_.refreshes, 0);
}

// The dashed ring of a focused swatch must be seen on every colour the machine has: black or
// white, whichever gives the larger contrast ratio, never less than 4.5 to 1.
TEST_F(MainWindowTest, TheFocusRingStandsOutOnEveryColour) {
  Activate();
  // Relative luminance as WCAG defines it: each sRGB channel is linearised, then weighted 0.2126,
  // 0.7152 and 0.0722.
  const auto luminance = [](QColor c) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  ColourSwatch* swatch = window_.swatch(0);
  // Every fixed colour is tried on the same swatch, which is focused again each time so the ring
  // is drawn.
  for (const Colour colour : FixedColours) {
    SCOPED_TRACE(testing::Message() << std::hex << colour);
    swatch->SetColour(colour);
    swatch->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(swatch->hasFocus());
    const QColor fill(RedOf(colour), GreenOf(colour), BlueOf(colour));
    // Only the area inside the edge is examined, where the fill and the ring are drawn.
    const QImage inside = Painted(swatch, 1).copy(swatch->contentsRect());
    int ring_pixels = 0;
    for (int y = 0; y < inside.height(); ++y) {
      for (int x = 0; x < inside.width(); ++x) {
        const QColor seen(inside.pixel(x, y));
        // Pixels equal to the fill are skipped, and every remaining pixel counts as part of the
        // ring.
        if (seen == fill) continue;
        ++ring_pixels;
        // The contrast ratio is (lighter + 0.05) / (darker + 0.05). White against black gives 1.05
        // / 0.05 = 21, and 4.5 is the least allowed.
        const double a = luminance(seen) + 0.05;
        const double b = luminance(fill) + 0.05;
        ASSERT_GE(std::max(a, b) / std::min(a, b), 4.5) << x << "," << y;
      }
    }
    // More than 20 ring pixels must be present, so a missing ring cannot pass by having nothing to
    // check.
    EXPECT_GT(ring_pixels, 20);
  }
}

// A long name in the recent pictures loses its middle; the menu keeps its width, and the tip
// names the whole path.
TEST_F(MainWindowTest, ALongRecentNameIsShortenedInItsMiddle) {
  picture_ = Gradient(30, 20);
  // 60 'a's, a middle part and 60 'z's make a name far wider than the menu allows.
  const std::string name = std::string(60, 'a') + " the middle of a long name " +
                           std::string(60, 'z') + ".png";
  open_answer_ = WritePicture(name, *picture_);
  window_.open_action()->trigger();
  Settle(window_);
  QMenu* recent = window_.recent_menu();
  QAction* item = recent->actions().first();
  // The item is numbered "&1", so its first digit is the mnemonic, and it keeps both ends of the
  // name.
  EXPECT_TRUE(item->text().startsWith("&1 aaa")) << item->text().toStdString();
  EXPECT_TRUE(item->text().endsWith("zzz.png")) << item->text().toStdString();
  // U+2026, the ellipsis, stands in for the part of the name cut from the middle.
  EXPECT_TRUE(item->text().contains(QChar(0x2026)));
  EXPECT_EQ(item->toolTip(), QFileInfo(QString::fromStdString(open_answer_)).absoluteFilePath());
  // The menu's preferred width stays at 420 or less despite the long name.
  EXPECT_LE(recent->sizeHint().width(), 420);
}

// Every kind of setting the user changes is a step that Ctrl+Z takes back and Ctrl+Shift+Z
// brings again, in the controls, the state and the preview alike; opening a picture is none.
TEST_F(MainWindowTest, UndoAndRedoWalkBackAndForthThroughTheChanges) {
  Activate();
  OpenGradient();
  EXPECT_FALSE(window_.undo_action()->isEnabled());
  EXPECT_FALSE(window_.redo_action()->isEnabled());
  // The strength is taken from the slider rather than from the state, so a slider out of step with
  // the settings shows up as a difference.
  const auto now = [this] {
    ConversionSettings settings = window_.state().settings();
    settings.strength = Find<QSlider>("strength")->value();
    return settings;
  };
  // Step 0 is the state just after opening, with its preview.
  std::vector<ConversionSettings> steps = {now()};
  std::vector<QImage> previews = {Shown(Find<PictureDisplay>("previewImage"))};
  // Set before the changes list runs, so the swatch click among them stores this colour.
  pick_answer_ = FixedColours[6];
  // Ten changes of different kinds, each expected to make exactly one undo step.
  const std::function<void()> changes[] = {
      [this] { Find<QComboBox>("modeList")->setCurrentIndex(1); },
      [this] { Find<QComboBox>("methodList")->setCurrentIndex(2); },
      [this] { QTest::keyClick(Find<QSlider>("strength"), Qt::Key_PageUp); },
      [this] { Find<QCheckBox>("smoothScaling")->setChecked(false); },
      [this] { QTest::mouseClick(window_.swatch(1), Qt::LeftButton); },
      [this] { window_.serpentine_action()->trigger(); },
      [this] { window_.match_action(ColourMatch::kPerceptual)->trigger(); },
      [this] { window_.distance_actions()[2]->trigger(); },
      [this] {
        // This opens the picture options dialog, which then stays open for the fit change that
        // follows and for the first undos.
        window_.picture_options_action()->trigger();
        window_.picture_dialog()->brightness()->setValue(40);
      },
      [this] {
        // The fit is chosen by its value in the list's data, not by its position.
        window_.picture_dialog()->fit_list()->setCurrentIndex(
            window_.picture_dialog()->fit_list()->findData(static_cast<int>(Fit::kFit)));
      },
  };
  for (const auto& change : changes) {
    change();
    steps.push_back(now());
    previews.push_back(Shown(Find<PictureDisplay>("previewImage")));
    // Every change must alter the settings. Otherwise no step would be made and the indices below
    // would no longer line up.
    ASSERT_NE(steps.back(), steps[steps.size() - 2]);
  }
  EXPECT_TRUE(window_.undo_action()->isEnabled());
  // Checks that the settings, each control, the menu checks, swatch 1, the open dialog's
  // brightness and the preview all match step k.
  const auto expect_at = [&](std::size_t k) {
    SCOPED_TRACE(testing::Message() << "step " << k);
    const ConversionSettings& settings = steps[k];
    EXPECT_EQ(now(), settings);
    EXPECT_EQ(Find<QComboBox>("modeList")->currentData().toInt(), settings.mode);
    EXPECT_EQ(Find<QComboBox>("methodList")->currentData().toInt(), settings.method);
    EXPECT_EQ(Find<QLabel>("strengthValue")->text(), QString("%1%").arg(settings.strength));
    EXPECT_EQ(Find<QCheckBox>("smoothScaling")->isChecked(), settings.smooth_scaling);
    EXPECT_EQ(window_.serpentine_action()->isChecked(), settings.scan == ScanOrder::kSerpentine);
    EXPECT_TRUE(window_.match_action(settings.match)->isChecked());
    // A named distance is checked exactly when it equals the step's distance.
    for (std::size_t d = 0; d < std::size(kNamedViewingDistances); ++d) {
      EXPECT_EQ(window_.distance_actions()[d]->isChecked(),
                kNamedViewingDistances[d].distance == settings.viewing_distance);
    }
    // Swatch 1 shows the slot of the step's own mode, which follows the mode back and forth.
    EXPECT_EQ(window_.swatch(1)->colour(), settings.palette.Get(settings.mode, 1));
    if (PictureDialog* dialog = window_.picture_dialog()) {
      EXPECT_EQ(dialog->brightness()->value(), settings.adjustments.brightness);
    }
    EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), previews[k]);
  };
  // From the picture options, where the last changes were made, as from the main window.
  ASSERT_TRUE(window_.picture_dialog()->isVisible());
  // The first undos are sent from the picture options window to show that Ctrl+Z works there too.
  QApplication::setActiveWindow(window_.picture_dialog());
  // k-- > 0 compares and then decrements. With 11 steps, k runs from 9 down to 0, one undo for
  // each.
  for (std::size_t k = steps.size() - 1; k-- > 0;) {
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Z, Qt::ControlModifier);
    expect_at(k);
    // At k 8 (11 - 3), the fit and brightness changes made in the dialog have been undone, so the
    // remaining undos go to the main window.
    if (k == steps.size() - 3) Activate();
  }
  EXPECT_FALSE(window_.undo_action()->isEnabled());
  // There is nothing left to undo, so the settings stay at step 0.
  QTest::keyClick(&window_, Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo
  expect_at(0);
  // Ctrl+Shift+Z redoes the steps in order, back up to the last one.
  for (std::size_t k = 1; k < steps.size(); ++k) {
    QTest::keyClick(&window_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expect_at(k);
  }
  EXPECT_FALSE(window_.redo_action()->isEnabled());
  // A change after an undo is the newest step: what was undone cannot come back.
  window_.undo_action()->trigger();
  // Two undos from step 10 lead to step 8. The mode change after them discards the redo history.
  window_.undo_action()->trigger();
  Find<QComboBox>("modeList")->setCurrentIndex(0);
  // The redo history is gone, so Redo is greyed.
  EXPECT_FALSE(window_.redo_action()->isEnabled());
  // Undoing the new mode change returns to step 8, steps.size() - 3.
  window_.undo_action()->trigger();
  expect_at(steps.size() - 3);
  // Opening another picture is no step, and keeps the settings.
  OpenGradient();
  // Reopening the same gradient added no step, so this undo goes from step 8 to step 7.
  window_.undo_action()->trigger();
  expect_at(steps.size() - 4);
}

TEST_F(MainWindowTest, ReturnOrSpaceOnASwatchPicksBelowIt) {
  Activate();
  OpenGradient();
  pick_answer_ = FixedColours[3];
  window_.swatch(2)->setFocus(Qt::TabFocusReason);
  // Return on the focused swatch picks, just as a click does.
  QTest::keyClick(window_.swatch(2), Qt::Key_Return);
  EXPECT_EQ(picks_, 1);
  // Mode 2's slot 2 holds its default, FixedColours[2], before the pick.
  EXPECT_EQ(pick_current_, FixedColours[2]);  // the selector starts on the slot's colour
  EXPECT_EQ(window_.state().palette().Get(2, 2), FixedColours[3]);
  // Space picks again, a second time.
  QTest::keyClick(window_.swatch(2), Qt::Key_Space);
  EXPECT_EQ(picks_, 2);
}

TEST_F(MainWindowTest, OpeningShowsTheCaptionTheSourceAndThePreview) {
  OpenGradient();
  // OpenGradient's open asked once.
  EXPECT_EQ(open_asked_, 1);
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: gradient.png (200 x 150 pixels)");
  EXPECT_EQ(Shown(Find<PictureDisplay>("sourceImage")),
            ToQImage(*ScaledCopy(*picture_, 320, 256, Smooth)));
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), ExpectedPreview(50));
  // Opening causes exactly one refresh.
  EXPECT_EQ(window_.refreshes, 1);
}

TEST_F(MainWindowTest, ACancelledOpenChangesNothing) {
  OpenGradient();
  const QImage source = Shown(Find<PictureDisplay>("sourceImage"));
  // An empty answer is a cancelled requester.
  open_answer_.clear();
  window_.open_action()->trigger();
  // The requester was asked again, yet nothing was opened or refreshed.
  EXPECT_EQ(open_asked_, 2);
  EXPECT_EQ(window_.refreshes, 1);
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: gradient.png (200 x 150 pixels)");
  EXPECT_EQ(Shown(Find<PictureDisplay>("sourceImage")), source);
}

TEST_F(MainWindowTest, ListsAndCheckBoxReachTheirOperations) {
  OpenGradient();
  auto* modes = Find<QComboBox>("modeList");
  auto* methods = Find<QComboBox>("methodList");
  auto* smooth = Find<QCheckBox>("smoothScaling");

  QTest::keyClick(modes, Qt::Key_Up);  // Mode 1
  EXPECT_EQ(window_.state().mode().number, 1);
  // Mode 1 works on an image 320 wide.
  EXPECT_EQ(window_.state().working()->width(), 320);
  modes->setCurrentIndex(0);
  EXPECT_EQ(window_.state().mode().number, 0);
  // The open, mode 1 and mode 0 make three refreshes.
  EXPECT_EQ(window_.refreshes, 3);

  methods->setCurrentIndex(2);
  // The list's position 2 holds method number 5, so position and number differ.
  EXPECT_EQ(window_.state().method(), 5);
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), ExpectedPreview(50));
  EXPECT_EQ(window_.refreshes, 4);

  // With smooth scaling off, the source is shown with Raw scaling, and that change refreshes too.
  smooth->click();
  EXPECT_FALSE(window_.state().smooth_scaling());
  EXPECT_EQ(Shown(Find<PictureDisplay>("sourceImage")),
            ToQImage(*ScaledCopy(*picture_, 320, 256, Raw)));
  EXPECT_EQ(window_.refreshes, 5);
  // The caption names the picture still.
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: gradient.png (200 x 150 pixels)");
}

TEST_F(MainWindowTest, AutoPaletteAsksOnlyWithAPictureAndMapsTheAnswer) {
  // With no picture, the button asks nothing.
  QTest::mouseClick(Find<QPushButton>("autoPalette"), Qt::LeftButton);
  EXPECT_EQ(question_asked_, 0);
  EXPECT_EQ(window_.refreshes, 0);

  OpenGradient();
  // Each answer must map to its method number: the first to 0, the second to 1.
  for (const auto& [choice, method] :
       {std::pair{AutoPaletteChoice::kFirstMethod, 0}, {AutoPaletteChoice::kSecondMethod, 1}}) {
    SCOPED_TRACE(method);
    auto_answer_ = choice;
    PaletteTable expected = window_.state().palette();
    // The expected palette is computed on the source view for mode 2 with the same method.
    AutoPalette(*window_.state().source_view(), 2, method, expected);
    const int refreshes = window_.refreshes;
    QTest::mouseClick(Find<QPushButton>("autoPalette"), Qt::LeftButton);
    EXPECT_EQ(window_.state().palette().RowOf(2), expected.RowOf(2));
    // Each applied answer costs one refresh.
    EXPECT_EQ(window_.refreshes, refreshes + 1);
    for (int slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(window_.swatch(slot)->colour(), expected.Get(2, slot)) << slot;
    }
  }
  EXPECT_EQ(question_asked_, 2);

  // A dismissed question changes nothing and remaps nothing.
  const PaletteTable before = window_.state().palette();
  const int refreshes = window_.refreshes;
  // A reset answer is a dismissed question.
  auto_answer_.reset();
  QTest::mouseClick(Find<QPushButton>("autoPalette"), Qt::LeftButton);
  EXPECT_EQ(question_asked_, 3);
  EXPECT_EQ(window_.state().palette().RowOf(2), before.RowOf(2));
  EXPECT_EQ(window_.refreshes, refreshes);
}

TEST_F(MainWindowTest, ResetPaletteRestoresTheModeDefaults) {
  OpenGradient();
  pick_answer_ = FixedColours[4];
  // First the slot is changed, so the reset has something to undo.
  QTest::mouseClick(window_.swatch(0), Qt::LeftButton);
  EXPECT_EQ(window_.state().palette().Get(2, 0), FixedColours[4]);
  // Reset brings mode 2's slot 0 back to FixedColours[0].
  QTest::mouseClick(Find<QPushButton>("resetPalette"), Qt::LeftButton);
  EXPECT_EQ(window_.state().palette().Get(2, 0), FixedColours[0]);
  EXPECT_EQ(window_.swatch(0)->colour(), FixedColours[0]);
}

TEST_F(MainWindowTest, ASwatchClickStoresThePickedColourAndADismissalKeepsTheSlot) {
  // Without a picture too: the slot is stored and the swatches repainted.
  pick_answer_ = FixedColours[6];
  // A right click picks as well, and it works without a picture.
  QTest::mouseClick(window_.swatch(1), Qt::RightButton);
  EXPECT_EQ(picks_, 1);
  EXPECT_EQ(window_.state().palette().Get(2, 1), FixedColours[6]);
  EXPECT_EQ(window_.swatch(1)->colour(), FixedColours[6]);
  // Storing a colour repaints the swatches, which counts as a refresh even with no picture.
  EXPECT_EQ(window_.refreshes, 1);

  // A selector closed without a choice leaves the slot alone (it is not made black).
  pick_answer_.reset();
  // An empty answer from the selector.
  QTest::mouseClick(window_.swatch(1), Qt::LeftButton);
  EXPECT_EQ(picks_, 2);
  EXPECT_EQ(window_.state().palette().Get(2, 1), FixedColours[6]);
  // The dismissal stored nothing and repainted nothing.
  EXPECT_EQ(window_.refreshes, 1);
}

TEST_F(MainWindowTest, EveryKindOfClickOnAClickableSwatchPicks) {
  pick_answer_ = FixedColours[2];
  QTest::mouseClick(window_.swatch(7), Qt::LeftButton);
  EXPECT_EQ(picks_, 1);
  QTest::mouseClick(window_.swatch(7), Qt::RightButton);
  EXPECT_EQ(picks_, 2);
  // A double click arrives as press, release, double click, release: two clicks.
  QTest::mousePress(window_.swatch(7), Qt::LeftButton);
  // The double-click event counts as a second click, not a third.
  QTest::mouseRelease(window_.swatch(7), Qt::LeftButton);
  QTest::mouseDClick(window_.swatch(7), Qt::LeftButton);
  QTest::mouseRelease(window_.swatch(7), Qt::LeftButton);
  // Two earlier single clicks plus the double click make four picks.
  EXPECT_EQ(picks_, 4);
  const int after_double = picks_;
  // A press released outside the swatch is no click.
  QTest::mousePress(window_.swatch(7), Qt::LeftButton);
  // (40, 40) lies outside the 28 x 28 swatch.
  QTest::mouseRelease(window_.swatch(7), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(picks_, after_double);
  EXPECT_EQ(window_.state().palette().Get(2, 7), FixedColours[2]);
}

TEST_F(MainWindowTest, ClicksOnTheImageDisplaysDoNothing) {
  OpenGradient();
  const int refreshes = window_.refreshes;
  // Both displays receive left, right and double clicks.
  for (const char* name : {"sourceImage", "previewImage"}) {
    PictureDisplay* display = Find<PictureDisplay>(name);
    QTest::mouseClick(display, Qt::LeftButton);
    QTest::mouseClick(display, Qt::RightButton);
    QTest::mouseDClick(display, Qt::LeftButton);
  }
  EXPECT_EQ(window_.refreshes, refreshes);
  // The one open from OpenGradient is subtracted. Every other dialog count must be zero.
  EXPECT_EQ(picks_ + open_asked_ - 1 + question_asked_ + save_asked_ + disc_asked_ + about_shown_,
            0);
}

// One case: the mode's position in the list, its mode number, and how many of the first swatches
// it can use.
struct ModeSwatches {
  int position;
  int mode;
  // The first swatches, from slot 0, that the mode can use; the rest cannot be clicked.
  int clickable;  // the first n swatches
};

TEST_F(MainWindowTest, OnlyTheModeSlotsAreClickableAfterARefresh) {
  // Modes 0 and 4 have two slots, modes 1 and 5 four, and modes 2 and 8 eight.
  const ModeSwatches cases[] = {{0, 0, 2}, {1, 1, 4}, {2, 2, 8}, {3, 4, 2}, {4, 5, 4}, {5, 8, 8}};
  pick_answer_ = FixedColours[5];
  // With a picture and without: the swatches follow the mode at once, either way.
  for (bool picture : {false, true}) {
    // The first pass runs with no picture, the second with one.
    if (picture) OpenGradient();
    for (const ModeSwatches& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << (picture ? " with" : " without")
                                      << " a picture");
      Find<QComboBox>("modeList")->setCurrentIndex(c.position);
      ASSERT_EQ(window_.state().mode().number, c.mode);
      // Kept so the slots the mode lacks can be checked afterwards for change.
      const PaletteTable::Row before = window_.state().palette().RowOf(c.mode);
      for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(window_.swatch(slot)->clickable(), slot < c.clickable);
        const int picks = picks_;
        QTest::mouseClick(window_.swatch(slot), Qt::LeftButton);
        QTest::mouseClick(window_.swatch(slot), Qt::RightButton);
        // Each clickable swatch picks twice, once on the left click and once on the right.
        EXPECT_EQ(picks_, picks + (slot < c.clickable ? 2 : 0));
      }
      // Nothing is stored in a slot the mode does not have.
      const PaletteTable::Row after = window_.state().palette().RowOf(c.mode);
      // The slots the mode lacks must be untouched.
      for (int slot = c.clickable; slot < 8; ++slot) EXPECT_EQ(after[slot], before[slot]) << slot;
      // The row is reset, so the next case and the second pass start from the defaults.
      window_.state().ResetCurrentPalette();
    }
    // Mode 2 is restored before the second pass.
    Find<QComboBox>("modeList")->setCurrentIndex(2);
  }
  // A mode number without a row leaves all eight clickable.
  window_.ShowPaletteSwatches(window_.state().palette(), 3);
  // Mode 3 is called with no row, and all eight swatches stay clickable.
  for (int slot = 0; slot < 8; ++slot) EXPECT_TRUE(window_.swatch(slot)->clickable());
}

TEST_F(MainWindowTest, SaveGoesThroughTheSaveRequester) {
  // Nothing is asked while there is no converted screen.
  window_.save_action()->trigger();  // nothing converted yet: nothing is asked
  EXPECT_EQ(save_asked_, 0);
  OpenGradient();
  window_.save_action()->trigger();  // cancelled
  EXPECT_EQ(save_asked_, 1);
  // A path without an extension.
  save_answer_ = (dir_ / "SCREEN").string();
  window_.save_action()->trigger();
  EXPECT_EQ(save_asked_, 2);
  ASSERT_TRUE(fs::exists(dir_ / "SCREEN"));
  ASSERT_TRUE(fs::exists(dir_ / "SCREEN.inf"));
  // A mode 2 dump of 20480 bytes, with a 30-byte catalogue file beside it.
  EXPECT_EQ(fs::file_size(dir_ / "SCREEN"), 20480u);
  EXPECT_EQ(fs::file_size(dir_ / "SCREEN.inf"), 30u);
}

TEST_F(MainWindowTest, SaveDiscImageWritesABootDiscOfWhatSaveWrites) {
  window_.save_disc_action()->trigger();  // nothing converted yet: nothing is asked
  EXPECT_EQ(disc_asked_, 0);
  OpenGradient();
  Find<QComboBox>("modeList")->setCurrentIndex(1);  // mode 1
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  window_.save_disc_action()->trigger();  // cancelled
  EXPECT_EQ(disc_asked_, 1);
  // Only the picture is there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // A screen is saved first, so the disc's SCREEN entry can be compared with that file.
  save_answer_ = (dir_ / "gradient.scr").string();
  window_.save_action()->trigger();
  disc_answer_ = (dir_ / "gradient.ssd").string();
  window_.save_disc_action()->trigger();
  EXPECT_EQ(disc_asked_, 2);
  // The disc used its own requester and did not ask through the save requester.
  EXPECT_EQ(save_asked_, 1);  // the screen's requester is not the disc's

  // Reads a whole file into bytes.
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  };
  // The disc's catalogue, as parsed by the test support code.
  const auto cat = testing_support::ReadDfsCatalogue(read(dir_ / "gradient.ssd"));
  ASSERT_TRUE(cat);
  // The title is the disc file's name without extension, in capitals.
  EXPECT_EQ(cat->title, "GRADIENT");
  ASSERT_EQ(cat->entries.size(), 3u);
  EXPECT_EQ(cat->entries[0].name, "SCREEN");
  // The disc's SCREEN entry holds exactly the bytes the save wrote.
  EXPECT_EQ(cat->entries[0].data, read(dir_ / "gradient.scr"));
  EXPECT_EQ(cat->entries[1].name, "SHOW");
  EXPECT_EQ(cat->entries[2].name, "!BOOT");
}

TEST_F(MainWindowTest, ADiscThatCannotBeWrittenIsReported) {
  OpenGradient();
  // The folder does not exist, so the disc cannot be created.
  disc_answer_ = (dir_ / "missing" / "picture.ssd").string();
  window_.save_disc_action()->trigger();
  EXPECT_EQ(disc_asked_, 1);
  // The reported error names the path and the writing routine.
  EXPECT_EQ(TakeReportedErrors(),
            std::vector<std::string>{ErrorMessageText(
                "Unable to create file (" + disc_answer_ + ") in WriteBootDisc().")});
  // The write created no folder on the way to the path.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(MainWindowTest, OpenBBCScreenShowsTheDecodedScreenAsTheSource) {
  int asked = 0;
  std::optional<ScreenDumpChoice> answer;
  // The requester is set in the test itself, and an empty answer is a cancel.
  window_.dialogs().ask_screen_dump = [&] {
    ++asked;
    return answer;
  };
  // Cancelled, so nothing is opened.
  window_.open_screen_action()->trigger();  // cancelled
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(window_.state().HasPicture());

  // 20480 bytes, a full screen dump.
  std::string dump(20480, '\0');
  // A repeating 0..250 byte pattern, so the bytes vary throughout the dump.
  for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>(i % 251);
  const std::string path = (dir_ / "SCREEN").string();
  std::ofstream(path, std::ios::binary) << dump;
  // The dump is read as mode 1.
  answer = ScreenDumpChoice{path, 1};
  window_.open_screen_action()->trigger();
  ASSERT_TRUE(window_.state().HasPicture());
  // Decoded independently with the state's palette for comparison.
  const auto decoded = DecodeBBCScreen(std::vector<unsigned char>(dump.begin(), dump.end()), 1,
                                       window_.state().palette());
  EXPECT_EQ(ToQImage(*window_.state().picture()), ToQImage(*decoded));
  EXPECT_EQ(Shown(Find<PictureDisplay>("sourceImage")),
            ToQImage(*ScaledCopy(*decoded, 320, 256, Smooth)));
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: SCREEN (320 x 256 pixels)");
  // Reading the dump as mode 1 leaves the conversion mode at 2.
  EXPECT_EQ(Find<QComboBox>("modeList")->currentData().toInt(), 2);
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), ExpectedPreview(50));
  // The title names the dump file.
  EXPECT_EQ(window_.windowTitle(), "SCREEN - Zarbex 0.7");
  EXPECT_TRUE(window_.save_action()->isEnabled());
}

TEST_F(MainWindowTest, SavesRefuseTheOpenPicturesOwnFile) {
  OpenGradient();
  // The size is recorded, so a replaced file would show.
  const auto size = fs::file_size(open_answer_);
  // Both saves are pointed at the picture being converted.
  save_answer_ = open_answer_;
  window_.save_action()->trigger();
  disc_answer_ = open_answer_;
  window_.save_disc_action()->trigger();
  // Each refusal names the path and its writing routine.
  const std::string reason = "Unable to replace the picture being converted (" + open_answer_;
  EXPECT_EQ(TakeReportedErrors(),
            (std::vector<std::string>{ErrorMessageText(reason + ") in WriteBBCScreen()."),
                                      ErrorMessageText(reason + ") in WriteBootDisc().")}));
  // The picture is left untouched, and no other file appears.
  EXPECT_EQ(fs::file_size(open_answer_), size);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(MainWindowTest, AboutShowsTheAboutBox) {
  window_.about_action()->trigger();
  EXPECT_EQ(about_shown_, 1);
}

TEST_F(MainWindowTest, ExitAndClosingEndTheWindow) {
  // Exit hides the window, and it can be shown again.
  window_.exit_action()->trigger();
  EXPECT_FALSE(window_.isVisible());
  window_.show();
  // close returns true: nothing stops the window from closing.
  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(MainWindowTest, StrengthWithMethodNoneOnlyChangesTheText) {
  OpenGradient();
  auto* strength = Find<QSlider>("strength");
  const int refreshes = window_.refreshes;
  // One step right takes 50 to 51.
  QTest::keyClick(strength, Qt::Key_Right);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "51%");
  // A drag done with setSliderDown and setSliderPosition.
  strength->setSliderDown(true);
  strength->setSliderPosition(80);
  strength->setSliderDown(false);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "80%");
  // With method None the strength changes nothing, so no refresh.
  EXPECT_EQ(window_.refreshes, refreshes);
}

TEST_F(MainWindowTest, KeyboardStepsRemapAtOnce) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  auto* strength = Find<QSlider>("strength");
  window_.strengths_remapped.clear();
  // Each key step remaps immediately: 51, then 51 plus a page step, then 0 for Home.
  QTest::keyClick(strength, Qt::Key_Right);
  QTest::keyClick(strength, Qt::Key_PageUp);
  QTest::keyClick(strength, Qt::Key_Home);
  // The strengths are recorded in the order they were remapped.
  EXPECT_EQ(window_.strengths_remapped,
            (std::vector<int>{51, 51 + strength->pageStep(), 0}));
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "0%");
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), ExpectedPreview(0));
}

TEST_F(MainWindowTest, ADragRemapsWhereItIsReleased) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(3);
  auto* strength = Find<QSlider>("strength");
  const QImage at_start = Shown(Find<PictureDisplay>("previewImage"));
  const int refreshes = window_.refreshes;
  // During the drag, setSliderPosition moves the value without a remap.
  strength->setSliderDown(true);
  // Only the label follows the drag, and the preview stays unchanged.
  for (int position : {45, 30, 20, 10}) strength->setSliderPosition(position);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "10%");
  EXPECT_EQ(window_.refreshes, refreshes);
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), at_start);
  // The release remaps once, at the last position.
  strength->setSliderDown(false);
  EXPECT_EQ(window_.refreshes, refreshes + 1);
  EXPECT_EQ(window_.strengths_remapped.back(), 10);
  EXPECT_EQ(Shown(Find<PictureDisplay>("previewImage")), ExpectedPreview(10));
  // A press and release without a move asks for nothing.
  strength->setSliderDown(true);
  // A press and release with no move in between.
  strength->setSliderDown(false);
  EXPECT_EQ(window_.refreshes, refreshes + 1);
}

TEST_F(MainWindowTest, ADragWithTheMouseRemapsOnlyOnRelease) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(1);
  auto* strength = Find<QSlider>("strength");
  const int refreshes = window_.refreshes;
  // The slider's middle, where a value of 50 puts the handle in the 0 to 100 range.
  const QPoint handle(strength->width() / 2, strength->height() / 2);
  QTest::mousePress(strength, Qt::LeftButton, {}, handle);
  // The press must have caught the handle.
  ASSERT_TRUE(strength->isSliderDown());
  // Moving left lowers the value without remapping.
  for (int dx : {-10, -20, -30}) QTest::mouseMove(strength, handle + QPoint(dx, 0));
  EXPECT_LT(strength->value(), 50);
  EXPECT_EQ(window_.refreshes, refreshes);
  // The release remaps at the value reached.
  QTest::mouseRelease(strength, Qt::LeftButton, {}, handle + QPoint(-30, 0));
  EXPECT_EQ(window_.refreshes, refreshes + 1);
  EXPECT_EQ(window_.strengths_remapped.back(), strength->value());
}

TEST_F(MainWindowTest, ADragThatRestsRemapsWithoutARelease) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  auto* strength = Find<QSlider>("strength");
  const int refreshes = window_.refreshes;
  // The handle is held down and moved, then left there.
  strength->setSliderDown(true);
  strength->setSliderPosition(70);
  // Once it rests, a remap follows within five seconds, without any release.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_.refreshes == refreshes + 1; }, 5000));
  EXPECT_EQ(window_.strengths_remapped.back(), 70);
  EXPECT_TRUE(strength->isSliderDown());
  // Nothing has moved since the rest, so the release does not remap again.
  strength->setSliderDown(false);  // nothing moved since it rested
  EXPECT_EQ(window_.refreshes, refreshes + 1);
}

TEST_F(MainWindowTest, NoEventIsLostAfterAStrengthChange) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  auto* strength = Find<QSlider>("strength");
  // A key step remaps at once, after which About must still respond.
  QTest::keyClick(strength, Qt::Key_Left);
  window_.about_action()->trigger();
  EXPECT_EQ(about_shown_, 1);

  // A drag in progress must not swallow the open action.
  strength->setSliderDown(true);
  strength->setSliderPosition(20);
  // The second open asked: the first came from OpenGradient.
  window_.open_action()->trigger();
  EXPECT_EQ(open_asked_, 2);
  strength->setSliderDown(false);

  // After a final key step the window still closes.
  QTest::keyClick(strength, Qt::Key_Right);
  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(MainWindowTest, UnusedSwatchesShowNoColour) {
  // Mode 2 is left out, since all its swatches are used.
  const ModeSwatches cases[] = {{0, 0, 2}, {1, 1, 4}, {3, 4, 2}, {4, 5, 4}, {5, 8, 8}};
  QList<QRgb> machine;
  // The machine's colours as opaque QRgb values.
  for (Colour c : FixedColours) machine << qRgb(RedOf(c), GreenOf(c), BlueOf(c));
  for (const ModeSwatches& c : cases) {
    Find<QComboBox>("modeList")->setCurrentIndex(c.position);
    for (int slot = 0; slot < 8; ++slot) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " slot " << slot);
      ColourSwatch* swatch = window_.swatch(slot);
      // Without focus, no ring is drawn in the way.
      swatch->clearFocus();
      const QImage inside = Painted(swatch, 1).copy(swatch->contentsRect());
      QSet<QRgb> colours;
      for (int y = 0; y < inside.height(); ++y) {
        // Alpha is forced opaque, so colours compare with qRgb values.
        for (int x = 0; x < inside.width(); ++x) colours.insert(inside.pixel(x, y) | 0xff000000);
      }
      // A used slot shows only its held colour.
      if (slot < c.clickable) {
        const Colour held = window_.state().palette().Get(c.mode, slot);
        EXPECT_EQ(colours, QSet<QRgb>{qRgb(RedOf(held), GreenOf(held), BlueOf(held))});
      } else {
        // Hatched, in colours none of the machine's: black in particular.
        EXPECT_GE(colours.size(), 2);
        // Every hatching colour differs from all the machine colours, so an unused slot cannot be
        // mistaken for one holding black.
        for (QRgb colour : colours) EXPECT_FALSE(machine.contains(colour)) << std::hex << colour;
      }
    }
  }
}

TEST_F(MainWindowTest, ThePreviewIsDrawnPixelExactAtEveryDevicePixelRatio) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  PictureDisplay* preview = Find<PictureDisplay>("previewImage");
  const QImage shown = Shown(preview);
  // At ratios 1, 2 and 3 the painted preview must be an exact nearest-neighbour enlargement.
  for (int ratio : {1, 2, 3}) {
    SCOPED_TRACE(ratio);
    // The content origin (2, 2) and the 320 x 256 size are both scaled by the ratio.
    const QImage painted =
        Painted(preview, ratio).copy(QRect(preview->contentsRect().topLeft() * ratio,
                                           QSize(320, 256) * ratio));
    EXPECT_EQ(painted, shown.scaled(shown.size() * ratio, Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation));
  }
  // At a fractional ratio every device pixel still takes one of the preview's own colours.
  QSet<QRgb> own;
  // The set of colours the preview itself uses.
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 320; ++x) own.insert(shown.pixel(x, y));
  }
  // At ratio 1.5 the origin (2, 2) lands at (3, 3), and 320 x 256 becomes 480 x 384.
  const QImage painted = Painted(preview, 1.5).copy(QRect(3, 3, 480, 384));
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) ASSERT_TRUE(own.contains(painted.pixel(x, y)));
  }
}

// On a screen too small for the default size, such as 1280 x 800 at twice the scale, the
// window fits without scrolling: the images shrink, nearest neighbour, and the row below them
// narrows, every control whole and in sight.
TEST_F(MainWindowTest, OnASmallScreenTheWindowFitsWithSmallerImages) {
  // The window must be exposed first, so geometry reflects a real placement.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));  // placed on the test's own screen
  OpenGradient();
  // 640 x 400, smaller than the default window and its frame.
  const QRect screen(0, 0, 640, 400);
  const QMargins frame(1, 11, 1, 3);
  // The frame margins are given, so the whole window, frame included, fits on the screen.
  window_.FitOnScreen(screen, frame);
  // The window plus its frame lies within the screen.
  EXPECT_TRUE(screen.contains(window_.geometry().marginsAdded(frame))) << window_.geometry();
  QApplication::processEvents();
  // It fits without a scroll area.
  EXPECT_EQ(qobject_cast<QScrollArea*>(window_.centralWidget()), nullptr);
  QWidget* client = window_.centralWidget();
  auto* preview = Find<PictureDisplay>("previewImage");
  EXPECT_LT(preview->shown_size().width(), 320);
  // 5:4, the 320 x 256 ratio: 320 * 4 = 1280 = 256 * 5.
  EXPECT_EQ(preview->shown_size().width() * 4, preview->shown_size().height() * 5);
  std::vector<QWidget*> row;
  // Every direct child is checked to lie within the client and to be unobstructed.
  for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(client->rect().contains(control->geometry()));
    if (!qobject_cast<QGroupBox*>(control)) {
      EXPECT_EQ(client->childAt(control->geometry().center()), control);
    }
  }
  // Every caption still fits its narrower box.
  for (const char* name : {"strengthCaption", "methodCaption", "modeCaption"}) {
    const QLabel* label = Find<QLabel>(name);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
              label->contentsRect().width())
        << name;
  }
  // Nearest neighbour: every pixel drawn is one of the preview's own.
  QSet<QRgb> own;
  const QImage shown = Shown(preview);
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) own.insert(shown.pixel(x, y));
  }
  // Only the shown area, starting inside the edge, is compared.
  const QImage painted =
      Painted(preview, 1).copy(QRect(preview->contentsRect().topLeft(), preview->shown_size()));
  // No blended colours appear, so the scaling is nearest neighbour.
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) ASSERT_TRUE(own.contains(painted.pixel(x, y)));
  }
}

// Smaller still, where no layout fits, the client area scrolls to every control.
TEST_F(MainWindowTest, AWindowCutToATinyScreenScrollsToEveryControl) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  // Too small for any layout, so the client must scroll.
  const QRect screen(0, 0, 480, 300);
  const QMargins frame(1, 22, 1, 1);
  window_.FitOnScreen(screen, frame);
  EXPECT_TRUE(screen.contains(window_.geometry().marginsAdded(frame)));
  QApplication::processEvents();
  // The central widget becomes a scroll area.
  auto* scroll = qobject_cast<QScrollArea*>(window_.centralWidget());
  ASSERT_NE(scroll, nullptr);
  QWidget* client = scroll->widget();
  // The client is wider than the window, so it scrolls.
  EXPECT_GT(client->width(), window_.width());
  QWidget* value = Find<QWidget>("strengthValue");
  EXPECT_EQ(value->parentWidget(), client);
  EXPECT_TRUE(client->rect().contains(value->geometry())) << client->rect() << value->geometry();
  // Scrolls until the strength value is in view.
  scroll->ensureWidgetVisible(value);
  // The visible part of the client: its negated offset and the viewport's size.
  const QRect seen(-client->pos(), scroll->viewport()->size());
  EXPECT_TRUE(seen.contains(value->geometry()));
}

// The note that a picture came only in part stays with its size when a long name is cut.
TEST_F(MainWindowTest, ALongFileNameKeepsTheIncompleteNote) {
  // Noise, which compresses little: half the file holds about half the rows.
  picture_ = CreateBlankImage(128, 96);
  // A fixed seed makes the noise, and so the cut, the same on every run.
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < picture_->pixel_count(); ++i) {
    // A linear congruential step, wrapping in 32 bits.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits become the pixel.
    picture_->pixels()[i] = seed >> 8;
  }
  const std::string path = WritePicture(
      "a picture with a very long name taken on holiday at the seaside in the summer.png",
      *picture_);
  std::string bytes = testing_support::ReadFileBytes(path);
  // Only half the file is kept, so the picture opens incomplete.
  bytes.resize(bytes.size() / 2);
  testing_support::WriteFileBytes(path, bytes);
  open_answer_ = path;
  window_.open_action()->trigger();
  Settle(window_);
  ASSERT_TRUE(window_.state().HasPicture());
  const QString title = Find<QGroupBox>("sourceFrame")->title();
  EXPECT_TRUE(title.startsWith("Source Image: a picture")) << title.toStdString();
  // The incomplete note stays beside the size at the end of the title.
  EXPECT_TRUE(title.endsWith("summer.png (128 x 96 pixels, incomplete)")) << title.toStdString();
}

TEST_F(MainWindowTest, ALongFileNameLosesItsMiddleAndKeepsThePictureSize) {
  // A small picture with a long name.
  picture_ = Gradient(64, 48);
  const std::string name =
      "a picture with a very long name taken on holiday at the seaside in the summer.png";
  open_answer_ = WritePicture(name, *picture_);
  window_.open_action()->trigger();
  Settle(window_);
  ASSERT_TRUE(window_.state().HasPicture());
  const QGroupBox* frame = Find<QGroupBox>("sourceFrame");
  const QString title = frame->title();
  EXPECT_TRUE(title.startsWith("Source Image: a picture")) << title.toStdString();
  EXPECT_TRUE(title.endsWith("summer.png (64 x 48 pixels)")) << title.toStdString();
  // The ellipsis marks the cut middle.
  EXPECT_TRUE(title.contains(QChar(0x2026)));
  // The tip gives the absolute path.
  EXPECT_EQ(frame->toolTip(), QFileInfo(QString::fromStdString(open_answer_)).absoluteFilePath());
  // The style draws the whole caption inside the frame.
  QStyleOptionGroupBox option;
  // The style computes where it draws the caption with this title.
  option.initFrom(frame);
  option.rect = frame->rect();
  option.text = title;
  option.subControls = QStyle::SC_GroupBoxLabel;
  // The label's rectangle as the style lays it out.
  const QRect label =
      frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
  // The caption lies within the frame and is wide enough for the whole title.
  EXPECT_TRUE(frame->rect().contains(label));
  EXPECT_GE(label.width(), frame->fontMetrics().horizontalAdvance(title));
}

TEST_F(MainWindowTest, TheZoomViewFollowsEveryChange) {
  // Opens the zoom view before any picture.
  window_.zoom_action()->trigger();
  ZoomView* zoom = window_.zoom_view();
  ASSERT_NE(zoom, nullptr);
  EXPECT_TRUE(zoom->isVisible());
  // Nothing has been converted yet, so the view is empty.
  EXPECT_TRUE(zoom->display()->image().isNull());  // nothing converted yet
  OpenGradient();
  // The view shows the remapped result.
  const auto shows_result = [this, zoom] {
    return zoom->display()->image() == ToQImage(*window_.state().remapped());
  };
  EXPECT_TRUE(shows_result());
  const std::function<void()> changes[] = {
      [this] { Find<QComboBox>("modeList")->setCurrentIndex(0); },
      [this] { Find<QComboBox>("methodList")->setCurrentIndex(2); },
      [this] { Find<QSlider>("strength")->setValue(90); },
      [this] {
        pick_answer_ = FixedColours[2];
        QTest::mouseClick(window_.swatch(1), Qt::LeftButton);
      },
      [this] { Find<QComboBox>("modeList")->setCurrentIndex(5); },
      [this] { Find<QCheckBox>("smoothScaling")->setChecked(false); },
  };
  // Each change must alter the zoom image and keep it equal to the result.
  for (const auto& change : changes) {
    const QImage before = zoom->display()->image();
    change();
    EXPECT_NE(zoom->display()->image(), before);
    EXPECT_TRUE(shows_result());
  }
  // Shows the working picture instead.
  zoom->ShowPicture(true);
  EXPECT_EQ(zoom->display()->image(), ToQImage(*window_.state().working()));
  zoom->close();
  // Reopening returns the same view object, with its state as it was left.
  window_.zoom_action()->trigger();  // opens again as it was left
  EXPECT_TRUE(zoom->isVisible());
  EXPECT_EQ(window_.zoom_view(), zoom);
}

// Sends a drag of the URLs onto the window and drops them; whether the drag was accepted.
bool DropOn(QWidget& window, const QList<QUrl>& urls) {
  // The data lives on the stack, and sendEvent delivers both events synchronously.
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(100, 100);
  // A drag enter at (100, 100).
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // A refused enter sends no drop.
  if (!enter.isAccepted()) return false;
  // The drop follows at the same point.
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

TEST_F(MainWindowTest, ADroppedPictureFileOpens) {
  picture_ = Gradient(90, 60);
  const std::string path = WritePicture("dropped.png", *picture_);
  // A remote URL is refused at the enter.
  EXPECT_FALSE(DropOn(window_, {QUrl("https://example.org/picture.png")}));
  EXPECT_FALSE(window_.state().HasPicture());
  // A local file is accepted.
  EXPECT_TRUE(DropOn(window_, {QUrl::fromLocalFile(QString::fromStdString(path))}));
  // The file is opened only after the drop has ended.
  QCoreApplication::processEvents();  // the drop opens its file once it has ended
  Settle(window_);
  ASSERT_TRUE(window_.state().HasPicture());
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(), "Source Image: dropped.png (90 x 60 pixels)");
  EXPECT_EQ(window_.windowTitle(), "dropped.png - Zarbex 0.7");
  // No requester was used.
  EXPECT_EQ(open_asked_, 0);
  // A file that is no picture is reported, and the picture stays.
  const std::string text = (dir_ / "notes.png").string();
  // Text in a file with a picture's extension.
  std::ofstream(text) << "not a picture";
  EXPECT_TRUE(DropOn(window_, {QUrl::fromLocalFile(QString::fromStdString(text))}));
  QCoreApplication::processEvents();  // the drop opens its file once it has ended
  Settle(window_);
  // One reported error, and the title still names the earlier picture.
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  EXPECT_EQ(window_.windowTitle(), "dropped.png - Zarbex 0.7");
}

// The program the file was dragged from waits for the drop to end: an error box opened inside
// the drop would hold it until the box was closed.
TEST_F(MainWindowTest, ADroppedFileIsOpenedOnceTheDropHasEnded) {
  const std::string text = (dir_ / "notes.png").string();
  std::ofstream(text) << "not a picture";
  // Accepted, but not opened yet.
  EXPECT_TRUE(DropOn(window_, {QUrl::fromLocalFile(QString::fromStdString(text))}));
  // No error during the drop itself.
  EXPECT_TRUE(TakeReportedErrors().empty());
  QCoreApplication::processEvents();
  Settle(window_);
  // The error arrives after the drop has ended.
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
}

// Several pictures at once, chosen or dropped, convert with the window's settings into a chosen
// folder, each as the converter would make it alone, the window saying how it went.
TEST_F(MainWindowTest, SeveralPicturesConvertIntoAFolder) {
  OpenGradient();
  // Mode 1, so the outputs are mode 1 dumps.
  Find<QComboBox>("modeList")->setCurrentIndex(1);  // mode 1
  Settle(window_);
  const std::string one = WritePicture("one.png", *Gradient(64, 40));
  const std::string two = WritePicture("two.png", *Gradient(40, 64));
  // A file that cannot be read as a picture.
  const std::string broken = (dir_ / "broken.png").string();
  std::ofstream(broken) << "not a picture";
  const fs::path folder = dir_ / "screens";
  fs::create_directories(folder);
  WindowDialogs& dialogs = window_.dialogs();
  std::vector<int> folder_asked;  // with the number of pictures
  std::vector<QString> summaries;
  // Three files chosen, the broken one among them.
  dialogs.ask_pictures_to_convert = [&](const QString&) {
    return std::vector<std::string>{one, two, broken};
  };
  // The folder requester is told how many pictures will convert.
  dialogs.ask_batch_folder = [&](int count, const QString&) {
    folder_asked.push_back(count);
    return folder.string();
  };
  // Summaries are collected rather than shown.
  dialogs.show_batch_summary = [&](const QString& summary) { summaries.push_back(summary); };
  // Converts in the background, so the wait below.
  window_.convert_pictures_action()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.converting_batch(); }, 120000));
  // Asked once, for three pictures.
  EXPECT_EQ(folder_asked, std::vector<int>{3});
  ASSERT_EQ(summaries.size(), 1u);
  // The summary counts 2 converted and 1 failed and names the failure.
  EXPECT_TRUE(summaries[0].startsWith("Converted 2, failed 1: " + QString::fromStdString(broken)))
      << summaries[0].toStdString();
  QLabel* status = window_.menuBar()->findChild<QLabel*>("status");
  EXPECT_TRUE(status->text().startsWith("Converted 2, failed 1")) << status->text().toStdString();
  // The mode the window shows: a mode 1 dump, its catalogue file beside it.
  EXPECT_EQ(fs::file_size(folder / "one"), 20480u);
  // Each dump has its catalogue file beside it.
  EXPECT_TRUE(fs::exists(folder / "two.inf"));
  EXPECT_FALSE(fs::exists(folder / "broken"));
  // Failures go into the summary and are not reported as errors.
  EXPECT_EQ(TakeReportedErrors().size(), 0u);
  // A drop of several offers the same; "Open First" opens the first as a single drop would.
  std::optional<bool> answer = false;
  // The question gets the count of dropped files, and false means open the first.
  dialogs.ask_convert_dropped = [&](int count) {
    EXPECT_EQ(count, 2);
    return answer;
  };
  // two.png is first in the drop.
  EXPECT_TRUE(DropOn(window_, {QUrl::fromLocalFile(QString::fromStdString(two)),
                               QUrl::fromLocalFile(QString::fromStdString(one))}));
  QCoreApplication::processEvents();
  Settle(window_);
  // The first dropped file is opened.
  EXPECT_EQ(window_.windowTitle(), "two.png - Zarbex 0.7");
  // The folder is emptied, so the second batch's outputs can be checked.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // True means convert them all.
  answer = true;
  EXPECT_TRUE(DropOn(window_, {QUrl::fromLocalFile(QString::fromStdString(two)),
                               QUrl::fromLocalFile(QString::fromStdString(one))}));
  QCoreApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.converting_batch(); }, 120000));
  EXPECT_TRUE(fs::exists(folder / "one") && fs::exists(folder / "two"));
  // The second batch asks for two.
  EXPECT_EQ(folder_asked, (std::vector<int>{3, 2}));
  EXPECT_EQ(status->text(), "Converted 2, failed 0");
}

TEST_F(MainWindowTest, PictureActionsAreGreyUntilThereIsAPicture) {
  // Save, disc, Auto Palette and Reset Palette, in that order.
  const auto enabled = [this] {
    return std::vector<bool>{window_.save_action()->isEnabled(),
                             window_.save_disc_action()->isEnabled(),
                             Find<QPushButton>("autoPalette")->isEnabled(),
                             Find<QPushButton>("resetPalette")->isEnabled()};
  };
  EXPECT_EQ(enabled(), std::vector<bool>(4, false));
  EXPECT_EQ(window_.windowTitle(), "Zarbex 0.7");
  // A file that does not exist.
  open_answer_ = (dir_ / "missing.png").string();
  window_.open_action()->trigger();  // fails: still nothing
  Settle(window_);
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  // A failed open leaves everything greyed.
  EXPECT_EQ(enabled(), std::vector<bool>(4, false));
  OpenGradient();
  // All four are enabled once there is a picture.
  EXPECT_EQ(enabled(), std::vector<bool>(4, true));
  EXPECT_EQ(window_.windowTitle(), "gradient.png - Zarbex 0.7");
}

TEST_F(MainWindowTest, ASaveSaysWhatItWrote) {
  OpenGradient();
  QLabel* status = window_.menuBar()->findChild<QLabel*>("status");
  // Saved as mode 2.
  save_answer_ = (dir_ / "gradient").string();
  window_.save_action()->trigger();
  EXPECT_EQ(status->text(), "Saved gradient: 20480 bytes and gradient.inf");
  // Position 4 is mode 5.
  Find<QComboBox>("modeList")->setCurrentIndex(4);  // mode 5: half the memory
  disc_answer_ = (dir_ / "gradient.ssd").string();
  window_.save_disc_action()->trigger();
  // The disc image's size is reported.
  EXPECT_EQ(status->text(), "Saved gradient.ssd: 204800 bytes");
  // A cancelled save leaves the line as it was; one that fails says so, and no failure leaves
  // an earlier success standing.
  save_answer_.clear();
  // Cancelled, so the line stays.
  window_.save_action()->trigger();
  EXPECT_EQ(status->text(), "Saved gradient.ssd: 204800 bytes");
  // The folder does not exist.
  save_answer_ = (dir_ / "missing" / "gradient").string();
  window_.save_action()->trigger();
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  // A failure replaces the earlier success.
  EXPECT_EQ(status->text(), "Not saved: gradient");
  disc_answer_ = (dir_ / "missing" / "gradient.ssd").string();
  window_.save_disc_action()->trigger();
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  EXPECT_EQ(status->text(), "Not saved: gradient.ssd");
  // A failed open reports in the same way.
  open_answer_ = (dir_ / "missing.png").string();
  window_.open_action()->trigger();
  Settle(window_);
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  EXPECT_EQ(status->text(), "Not opened: missing.png");
  // A new picture clears the line.
  OpenGradient();  // a new picture: the old news goes
  EXPECT_EQ(status->text(), "");
}

TEST_F(MainWindowTest, AFailedSaveShowsItsReasonWithTheSystemsWordsAsDetails) {
  OpenGradient();
  save_answer_ = (dir_ / "missing" / "SCREEN").string();
  // Real error boxes are shown. The earlier handler is kept so it can be restored.
  const ErrorHandler recorder = SetErrorHandler(ShowErrorBox);
  QString text;
  QString details;
  // Answered from a timer, because the save blocks in the modal box until it closes.
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    details = box->detailedText();
    // OK closes the box, and the save returns.
    box->button(QMessageBox::Ok)->click();
  });
  window_.save_action()->trigger();
  // The earlier handler is restored, so errors are recorded again for TearDown.
  SetErrorHandler(recorder);
  EXPECT_EQ(text, QString::fromStdString(ErrorMessageText(
                      "Unable to create file (" + save_answer_ + ") in WriteBBCScreen().")));
  // The system's reason goes into the details.
  EXPECT_EQ(details, "no such folder");
}

TEST_F(MainWindowTest, RequestersStartWhereTheUserLastWas) {
  // The first start, with nothing remembered.
  window_.open_action()->trigger();
  // An empty folder leaves the choice to the system.
  EXPECT_EQ(open_folder_, "");  // a first start: the system's own choice
  OpenGradient();
  const QString pictures = QString::fromStdString(dir_.string());
  // Open now starts in the picture's folder.
  window_.open_action()->trigger();
  EXPECT_EQ(open_folder_, pictures);
  // Saving starts beside the picture, suggesting its name without the extension.
  window_.save_action()->trigger();
  // Save starts beside the picture.
  EXPECT_EQ(save_folder_, pictures);
  EXPECT_EQ(save_name_, "gradient");
  fs::create_directories(dir_ / "screens");
  // The screens folder is chosen for this save.
  save_answer_ = (dir_ / "screens" / "GRAD").string();
  window_.save_action()->trigger();
  window_.save_disc_action()->trigger();
  // The next save and the disc start where the last save went.
  EXPECT_EQ(save_folder_, QString::fromStdString((dir_ / "screens").string()));
  EXPECT_EQ(save_name_, "gradient");
  // The next run starts in the same places.
  CountingWindow next;
  // The new window's dialogs answer into the same fixture fields.
  Answer(next);
  next.open_action()->trigger();
  // The new window remembers the open folder.
  EXPECT_EQ(open_folder_, pictures);
}

TEST_F(MainWindowTest, RecentPicturesAreListedNewestFirstAndReopen) {
  QMenu* recent = window_.recent_menu();
  EXPECT_FALSE(recent->isEnabled());
  const auto a = Gradient(30, 20);
  const auto b = Gradient(40, 20);
  // The ampersand must not be taken as a mnemonic.
  const std::string path_a = WritePicture("a&b.png", *a);
  const std::string path_b = WritePicture("b.png", *b);
  // Opens a, b and a again, then b last, so b is the newest.
  for (const std::string& path : {path_a, path_b, path_a}) {
    open_answer_ = path;
    window_.open_action()->trigger();
    Settle(window_);
  }
  open_answer_ = path_b;
  window_.open_action()->trigger();
  Settle(window_);
  const auto items = [recent] {
    QStringList texts;
    for (QAction* item : recent->actions()) texts << (item->isSeparator() ? "-" : item->text());
    return texts;
  };
  EXPECT_TRUE(recent->isEnabled());
  // Each picture appears once, newest first. The ampersand is doubled so it shows literally.
  EXPECT_EQ(items(), (QStringList{"&1 b.png", "&2 a&&b.png", "-", "&Clear List"}));
  EXPECT_EQ(recent->actions()[1]->toolTip(),
            QFileInfo(QString::fromStdString(path_a)).absoluteFilePath());

  // Choosing a reopens it, the 30-wide picture, and it moves to the top.
  recent->actions()[1]->trigger();
  Settle(window_);
  EXPECT_EQ(window_.state().picture()->width(), 30);
  EXPECT_EQ(items().first(), "&1 a&&b.png");
  // A picture that has gone drops off the list when it is chosen.
  fs::remove(path_b);
  // Choosing the deleted b reports an error, and b is removed from the list.
  recent->actions()[1]->trigger();
  Settle(window_);
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  // One item, a separator and Clear List remain.
  EXPECT_EQ(items(), (QStringList{"&1 a&&b.png", "-", "&Clear List"}));
  // The list is there at the next start, until it is cleared.
  CountingWindow next;
  // A new window sees the same list.
  EXPECT_EQ(next.recent_menu()->actions().size(), 3);
  // Clear List empties the menu and greys it.
  recent->actions().last()->trigger();
  EXPECT_FALSE(recent->isEnabled());
  EXPECT_TRUE(items().isEmpty());
}

TEST_F(MainWindowTest, TheLastSettingsComeBackAtTheNextStart) {
  // The settings are stored as they change, so a new window reads them.
  Find<QComboBox>("modeList")->setCurrentIndex(0);
  Find<QComboBox>("methodList")->setCurrentIndex(3);
  Find<QSlider>("strength")->setValue(72);
  Find<QCheckBox>("smoothScaling")->setChecked(false);
  // Checked without a trigger, and still remembered.
  window_.serpentine_action()->setChecked(true);
  window_.match_action(ColourMatch::kPerceptual)->trigger();
  // Built after the changes.
  CountingWindow next;
  EXPECT_EQ(next.findChild<QComboBox*>("modeList")->currentText(), "Mode 0");
  EXPECT_EQ(next.findChild<QComboBox*>("methodList")->currentText(), "Sierra 2 4A");
  EXPECT_EQ(next.findChild<QSlider*>("strength")->value(), 72);
  EXPECT_EQ(next.findChild<QLabel*>("strengthValue")->text(), "72%");
  EXPECT_FALSE(next.findChild<QCheckBox*>("smoothScaling")->isChecked());
  const ConversionState& state = next.state();
  EXPECT_EQ(state.mode().number, 0);
  EXPECT_EQ(state.method(), kDitherSierra24A);
  EXPECT_FALSE(state.smooth_scaling());
  EXPECT_EQ(state.settings().scan, ScanOrder::kSerpentine);
  EXPECT_EQ(state.settings().match, ColourMatch::kPerceptual);
  EXPECT_TRUE(next.serpentine_action()->isChecked());
  EXPECT_TRUE(next.match_action(ColourMatch::kPerceptual)->isChecked());
  // The swatches show mode 0 at once; nothing is remapped before there is a picture.
  EXPECT_FALSE(next.swatch(2)->clickable());
  // Mode 0's colours are shown in the swatches.
  EXPECT_EQ(next.swatch(1)->colour(), state.palette().Get(0, 1));
  EXPECT_EQ(state.settings().strength, 72);
  // Nothing was remapped without a picture.
  EXPECT_TRUE(next.strengths_remapped.empty());
}

TEST_F(MainWindowTest, SettingsThatMakeNoSenseAreLeftAtTheirDefaults) {
  {
    // Written in its own scope, so it is stored before the window reads it.
    QSettings settings;
    // Mode 3 is not in the list, method 99 is unknown, 300 is beyond 0 to 100, and "maybe" is not
    // a boolean.
    settings.setValue("conversion/mode", 3);
    settings.setValue("conversion/method", 99);
    settings.setValue("conversion/strength", 300);
    settings.setValue("conversion/smooth_scaling", "maybe");
  }
  // All four values are ignored, and the defaults stay.
  CountingWindow next;
  EXPECT_EQ(next.state().mode().number, 2);
  EXPECT_EQ(next.state().method(), kDitherNone);
  EXPECT_EQ(next.findChild<QSlider*>("strength")->value(), 50);
  EXPECT_EQ(next.findChild<QComboBox*>("modeList")->currentText(), "Mode 2");
  // Nothing is refreshed at the start.
  EXPECT_EQ(next.refreshes, 0);
}

}  // namespace
}  // namespace zarbex
