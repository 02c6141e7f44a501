#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/colour_swatch.h"
#include "app/qt_print.h"
#include "app/qt_image.h"
#include "convert/auto_palette.h"
#include "convert/dfs_reader.h"
#include "convert/remap_image.h"
#include "convert/report_error.h"
#include "convert/screen_decoder.h"
#include "support/reported_errors.h"
#include "imaging/decoder_registry.h"
#include "support/picture_files.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// The window with every refresh counted (each starts by repainting the swatches) and the
// strength each remap read.
class CountingWindow : public MainWindow {
 public:
  void ShowPaletteSwatches(const PaletteTable& palette, int mode) override {
    ++refreshes;
    MainWindow::ShowPaletteSwatches(palette, mode);
  }
  int CurrentStrength() override {
    const int strength = MainWindow::CurrentStrength();
    strengths_read.push_back(strength);
    return strength;
  }
  int refreshes = 0;
  std::vector<int> strengths_read;
};

std::unique_ptr<RasterImage> Gradient(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour(x * 255 / width, y * 255 / height, (x * 7 + y * 3) & 255);
    }
  }
  return image;
}

QImage Shown(const QLabel* display) {
  return display->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPictureDecoders();
    TakeReportedErrors();
    dir_ = fs::temp_directory_path() /
           ("zarbex_window_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    WindowDialogs& dialogs = window_.dialogs();
    dialogs.ask_open_path = [this] {
      ++open_asked_;
      return open_answer_;
    };
    dialogs.ask_first_auto_method = [this] {
      ++question_asked_;
      return answer_yes_;
    };
    dialogs.pick_colour = [this] {
      ++picks_;
      return pick_answer_;
    };
    dialogs.ask_save_path = [this] {
      ++save_asked_;
      return save_answer_;
    };
    dialogs.ask_disc_path = [this] {
      ++disc_asked_;
      return disc_answer_;
    };
    dialogs.show_about = [this] { ++about_shown_; };
    window_.show();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    EXPECT_TRUE(TakeReportedErrors().empty());
  }

  template <typename T>
  T* Find(const char* name) {
    T* widget = window_.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  std::string WritePicture(const std::string& name, const RasterImage& image) {
    return testing_support::WritePngFile(dir_, name, image);
  }

  // Opens a gradient picture through File, Open.
  void OpenGradient() {
    picture_ = Gradient(200, 150);
    open_answer_ = WritePicture("gradient.png", *picture_);
    window_.open_action()->trigger();
    ASSERT_TRUE(window_.state().HasPicture());
  }

  // The preview the state should show for its current settings at a strength.
  QImage ExpectedPreview(int strength) {
    const ConversionState& state = window_.state();
    auto remapped = RemapImage(*state.working(), state.mode().number, state.method(), strength,
                               state.palette());
    return ToQImage(*ScaledCopy(*remapped, 320, 256, state.mode().preview_scaling));
  }

  CountingWindow window_;
  fs::path dir_;
  std::unique_ptr<RasterImage> picture_;
  std::string open_answer_;
  bool answer_yes_ = true;
  std::optional<Colour> pick_answer_;
  std::string save_answer_;
  std::string disc_answer_;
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
  ASSERT_EQ(modes->count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(modes->itemText(i).toStdString(), ModeTable[i].label);
  EXPECT_EQ(modes->currentText(), "Mode 2");
  EXPECT_FALSE(modes->isEditable());
  const auto* methods = Find<QComboBox>("methodList");
  // The original four first, in their order; later methods follow them.
  ASSERT_EQ(methods->count(), static_cast<int>(MethodTable.size()));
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
  EXPECT_TRUE(Find<QLabel>("sourceImage")->pixmap().isNull());
  EXPECT_TRUE(Find<QLabel>("previewImage")->pixmap().isNull());
  for (int slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(window_.swatch(slot)->colour(), FixedColours[slot]) << slot;
    EXPECT_TRUE(window_.swatch(slot)->clickable()) << slot;
  }
  EXPECT_EQ(window_.refreshes, 0);
  EXPECT_EQ(window_.state().mode().number, 2);
}

TEST_F(MainWindowTest, IsAFixedSizeWindowWithoutAMaximiseButton) {
  EXPECT_EQ(window_.size(), QSize(710, 400));
  EXPECT_EQ(window_.minimumSize(), QSize(710, 400));
  EXPECT_EQ(window_.maximumSize(), QSize(710, 400));
  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  // The menu bar takes its height out of the 400 rows.
  const QWidget* client = window_.centralWidget();
  EXPECT_EQ(client->geometry(),
            QRect(0, window_.menuBar()->height(), 710, 400 - window_.menuBar()->height()));
}

TEST_F(MainWindowTest, MenusHaveTheirItemsWithoutShortcutsOrMnemonics) {
  const QList<QAction*> menus = window_.menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(menus[0]->text(), "File");
  EXPECT_EQ(menus[1]->text(), "Image");
  EXPECT_EQ(menus[2]->text(), "Help");
  QStringList items;
  for (QAction* menu : menus) {
    for (QAction* item : menu->menu()->actions()) {
      items << (item->isSeparator() ? "-" : item->text());
      EXPECT_TRUE(item->shortcut().isEmpty());
      EXPECT_FALSE(item->text().contains('&'));
    }
  }
  EXPECT_EQ(items, (QStringList{"Open", "Save", "Save Disc Image...", "-", "Open BBC Screen...",
                                "-", "Exit", "Picture Options...", "About"}));
  const QList<QAction*> file = menus[0]->menu()->actions();
  EXPECT_EQ(file[0], window_.open_action());
  EXPECT_EQ(file[1], window_.save_action());
  EXPECT_EQ(file[2], window_.save_disc_action());
  EXPECT_EQ(file[4], window_.open_screen_action());
  EXPECT_EQ(file[6], window_.exit_action());
  EXPECT_EQ(menus[1]->menu()->actions()[0], window_.picture_options_action());
}

struct Placement {
  const char* name;
  QRect geometry;
  QSize inside;  // empty: the control has no edge to look inside
};

TEST_F(MainWindowTest, ControlsSitAtTheirPlacesAndAreNotHiddenByTheFrames) {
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
    EXPECT_EQ(control->parentWidget(), client);
    EXPECT_EQ(control->geometry(), placement.geometry);
    if (placement.inside.isValid()) {
      EXPECT_EQ(control->contentsRect(),
                QRect(QPoint(2, 2), placement.inside));  // a two-pixel edge
    }
    if (!qobject_cast<QGroupBox*>(control)) {
      EXPECT_EQ(client->childAt(control->geometry().center()), control);
    }
  }
  // The lists: their place and width; the height depends on the style's closed list.
  for (const auto& [name, x, y, width] :
       {std::tuple{"methodList", 525, 310, 170}, {"modeList", 85, 310, 100}}) {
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
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
              label->contentsRect().width())
        << name;
    EXPECT_LE(label->fontMetrics().height(), label->height()) << name;
  }
  const QLabel* value = Find<QLabel>("strengthValue");
  EXPECT_LE(value->fontMetrics().horizontalAdvance("100%"), value->width());
  const QCheckBox* smooth = Find<QCheckBox>("smoothScaling");
  EXPECT_LE(smooth->sizeHint().width(), smooth->width());
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInTheirOrderAndWraps) {
  QWidget* first = Find<QWidget>("strength");
  std::vector<std::string> chain;
  QWidget* widget = first;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window_)) {
      chain.push_back(widget->objectName().toStdString());
    }
    widget = widget->nextInFocusChain();
  } while (widget != first && chain.size() < 20);
  EXPECT_EQ(chain, (std::vector<std::string>{"strength", "methodList", "modeList",
                                             "smoothScaling", "autoPalette", "resetPalette"}));
}

TEST_F(MainWindowTest, OpeningShowsTheCaptionTheSourceAndThePreview) {
  OpenGradient();
  EXPECT_EQ(open_asked_, 1);
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: gradient.png (200 x 150 pixels)");
  EXPECT_EQ(Shown(Find<QLabel>("sourceImage")), ToQImage(*ScaledCopy(*picture_, 320, 256, Smooth)));
  EXPECT_EQ(Shown(Find<QLabel>("previewImage")), ExpectedPreview(50));
  EXPECT_EQ(window_.refreshes, 1);
}

TEST_F(MainWindowTest, ACancelledOpenChangesNothing) {
  OpenGradient();
  const QImage source = Shown(Find<QLabel>("sourceImage"));
  open_answer_.clear();
  window_.open_action()->trigger();
  EXPECT_EQ(open_asked_, 2);
  EXPECT_EQ(window_.refreshes, 1);
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: gradient.png (200 x 150 pixels)");
  EXPECT_EQ(Shown(Find<QLabel>("sourceImage")), source);
}

TEST_F(MainWindowTest, ListsAndCheckBoxReachTheirOperations) {
  OpenGradient();
  auto* modes = Find<QComboBox>("modeList");
  auto* methods = Find<QComboBox>("methodList");
  auto* smooth = Find<QCheckBox>("smoothScaling");

  QTest::keyClick(modes, Qt::Key_Up);  // Mode 1
  EXPECT_EQ(window_.state().mode().number, 1);
  EXPECT_EQ(window_.state().working()->width(), 320);
  modes->setCurrentIndex(0);
  EXPECT_EQ(window_.state().mode().number, 0);
  EXPECT_EQ(window_.refreshes, 3);

  methods->setCurrentIndex(2);
  EXPECT_EQ(window_.state().method(), 5);
  EXPECT_EQ(Shown(Find<QLabel>("previewImage")), ExpectedPreview(50));
  EXPECT_EQ(window_.refreshes, 4);

  smooth->click();
  EXPECT_FALSE(window_.state().smooth_scaling());
  EXPECT_EQ(Shown(Find<QLabel>("sourceImage")), ToQImage(*ScaledCopy(*picture_, 320, 256, Raw)));
  EXPECT_EQ(window_.refreshes, 5);
  // The caption names the picture still.
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: gradient.png (200 x 150 pixels)");
}

TEST_F(MainWindowTest, AutoPaletteAsksOnlyWithAPictureAndMapsTheAnswer) {
  QTest::mouseClick(Find<QPushButton>("autoPalette"), Qt::LeftButton);
  EXPECT_EQ(question_asked_, 0);
  EXPECT_EQ(window_.refreshes, 0);

  OpenGradient();
  for (const auto& [yes, method] : {std::pair{true, 0}, {false, 1}}) {
    SCOPED_TRACE(method);
    answer_yes_ = yes;
    PaletteTable expected = window_.state().palette();
    AutoPalette(*window_.state().source_view(), 2, method, expected);
    const int refreshes = window_.refreshes;
    QTest::mouseClick(Find<QPushButton>("autoPalette"), Qt::LeftButton);
    EXPECT_EQ(window_.state().palette().RowOf(2), expected.RowOf(2));
    EXPECT_EQ(window_.refreshes, refreshes + 1);
    for (int slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(window_.swatch(slot)->colour(), expected.Get(2, slot)) << slot;
    }
  }
  EXPECT_EQ(question_asked_, 2);
}

TEST_F(MainWindowTest, ResetPaletteRestoresTheModeDefaults) {
  OpenGradient();
  pick_answer_ = FixedColours[4];
  QTest::mouseClick(window_.swatch(0), Qt::LeftButton);
  EXPECT_EQ(window_.state().palette().Get(2, 0), FixedColours[4]);
  QTest::mouseClick(Find<QPushButton>("resetPalette"), Qt::LeftButton);
  EXPECT_EQ(window_.state().palette().Get(2, 0), FixedColours[0]);
  EXPECT_EQ(window_.swatch(0)->colour(), FixedColours[0]);
}

TEST_F(MainWindowTest, ASwatchClickStoresThePickedColourAndADismissalKeepsTheSlot) {
  // Without a picture too: the slot is stored and the swatches repainted.
  pick_answer_ = FixedColours[6];
  QTest::mouseClick(window_.swatch(1), Qt::RightButton);
  EXPECT_EQ(picks_, 1);
  EXPECT_EQ(window_.state().palette().Get(2, 1), FixedColours[6]);
  EXPECT_EQ(window_.swatch(1)->colour(), FixedColours[6]);
  EXPECT_EQ(window_.refreshes, 1);

  // A selector closed without a choice leaves the slot alone (it is not made black).
  pick_answer_.reset();
  QTest::mouseClick(window_.swatch(1), Qt::LeftButton);
  EXPECT_EQ(picks_, 2);
  EXPECT_EQ(window_.state().palette().Get(2, 1), FixedColours[6]);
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
  QTest::mouseRelease(window_.swatch(7), Qt::LeftButton);
  QTest::mouseDClick(window_.swatch(7), Qt::LeftButton);
  QTest::mouseRelease(window_.swatch(7), Qt::LeftButton);
  EXPECT_EQ(picks_, 4);
  const int after_double = picks_;
  // A press released outside the swatch is no click.
  QTest::mousePress(window_.swatch(7), Qt::LeftButton);
  QTest::mouseRelease(window_.swatch(7), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(picks_, after_double);
  EXPECT_EQ(window_.state().palette().Get(2, 7), FixedColours[2]);
}

TEST_F(MainWindowTest, ClicksOnTheImageDisplaysDoNothing) {
  OpenGradient();
  const int refreshes = window_.refreshes;
  for (const char* name : {"sourceImage", "previewImage"}) {
    QLabel* display = Find<QLabel>(name);
    QTest::mouseClick(display, Qt::LeftButton);
    QTest::mouseClick(display, Qt::RightButton);
    QTest::mouseDClick(display, Qt::LeftButton);
  }
  EXPECT_EQ(window_.refreshes, refreshes);
  EXPECT_EQ(picks_ + open_asked_ - 1 + question_asked_ + save_asked_ + disc_asked_ + about_shown_,
            0);
}

struct ModeSwatches {
  int position;
  int mode;
  int clickable;  // the first n swatches
};

TEST_F(MainWindowTest, OnlyTheModeSlotsAreClickableAfterARefresh) {
  const ModeSwatches cases[] = {{0, 0, 2}, {1, 1, 4}, {2, 2, 8}, {3, 4, 2}, {4, 5, 4}, {5, 8, 8}};
  OpenGradient();
  pick_answer_ = FixedColours[5];
  for (const ModeSwatches& c : cases) {
    SCOPED_TRACE(c.mode);
    Find<QComboBox>("modeList")->setCurrentIndex(c.position);
    window_.state().RefreshPreview();
    ASSERT_EQ(window_.state().mode().number, c.mode);
    for (int slot = 0; slot < 8; ++slot) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(window_.swatch(slot)->clickable(), slot < c.clickable);
      // Slots beyond the mode's colours still show what the row holds.
      EXPECT_EQ(window_.swatch(slot)->colour(), window_.state().palette().Get(c.mode, slot));
      const int picks = picks_;
      QTest::mouseClick(window_.swatch(slot), Qt::LeftButton);
      QTest::mouseClick(window_.swatch(slot), Qt::RightButton);
      EXPECT_EQ(picks_, picks + (slot < c.clickable ? 2 : 0));
    }
  }
  // A mode number without a row leaves all eight clickable.
  window_.ShowPaletteSwatches(window_.state().palette(), 3);
  for (int slot = 0; slot < 8; ++slot) EXPECT_TRUE(window_.swatch(slot)->clickable());
}

TEST_F(MainWindowTest, SaveGoesThroughTheSaveRequester) {
  window_.save_action()->trigger();  // nothing converted yet: nothing is asked
  EXPECT_EQ(save_asked_, 0);
  OpenGradient();
  window_.save_action()->trigger();  // cancelled
  EXPECT_EQ(save_asked_, 1);
  save_answer_ = (dir_ / "SCREEN").string();
  window_.save_action()->trigger();
  EXPECT_EQ(save_asked_, 2);
  ASSERT_TRUE(fs::exists(dir_ / "SCREEN"));
  ASSERT_TRUE(fs::exists(dir_ / "SCREEN.inf"));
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

  save_answer_ = (dir_ / "gradient.scr").string();
  window_.save_action()->trigger();
  disc_answer_ = (dir_ / "gradient.ssd").string();
  window_.save_disc_action()->trigger();
  EXPECT_EQ(disc_asked_, 2);
  EXPECT_EQ(save_asked_, 1);  // the screen's requester is not the disc's

  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  };
  const auto cat = testing_support::ReadDfsCatalogue(read(dir_ / "gradient.ssd"));
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->title, "GRADIENT");
  ASSERT_EQ(cat->entries.size(), 2u);
  EXPECT_EQ(cat->entries[0].name, "SCREEN");
  EXPECT_EQ(cat->entries[0].data, read(dir_ / "gradient.scr"));
  EXPECT_EQ(cat->entries[1].name, "!BOOT");
}

TEST_F(MainWindowTest, ADiscThatCannotBeWrittenIsReported) {
  OpenGradient();
  disc_answer_ = (dir_ / "missing" / "picture.ssd").string();
  window_.save_disc_action()->trigger();
  EXPECT_EQ(disc_asked_, 1);
  EXPECT_EQ(TakeReportedErrors(),
            std::vector<std::string>{ErrorMessageText(
                "Unable to create file (" + disc_answer_ + ") in WriteBootDisc().")});
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(MainWindowTest, OpenBBCScreenShowsTheDecodedScreenAsTheSource) {
  int asked = 0;
  std::optional<ScreenDumpChoice> answer;
  window_.dialogs().ask_screen_dump = [&] {
    ++asked;
    return answer;
  };
  window_.open_screen_action()->trigger();  // cancelled
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(window_.state().HasPicture());

  std::string dump(20480, '\0');
  for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>(i % 251);
  const std::string path = (dir_ / "SCREEN").string();
  std::ofstream(path, std::ios::binary) << dump;
  answer = ScreenDumpChoice{path, 1};
  window_.open_screen_action()->trigger();
  ASSERT_TRUE(window_.state().HasPicture());
  const auto decoded = DecodeBBCScreen(std::vector<unsigned char>(dump.begin(), dump.end()), 1,
                                       window_.state().palette());
  EXPECT_EQ(ToQImage(*window_.state().picture()), ToQImage(*decoded));
  EXPECT_EQ(Shown(Find<QLabel>("sourceImage")),
            ToQImage(*ScaledCopy(*decoded, 320, 256, Smooth)));
  EXPECT_EQ(Find<QGroupBox>("sourceFrame")->title(),
            "Source Image: SCREEN (320 x 256 pixels)");
  EXPECT_EQ(Find<QComboBox>("modeList")->currentData().toInt(), 2);
  EXPECT_EQ(Shown(Find<QLabel>("previewImage")), ExpectedPreview(50));
}

TEST_F(MainWindowTest, SavesRefuseTheOpenPicturesOwnFile) {
  OpenGradient();
  const auto size = fs::file_size(open_answer_);
  save_answer_ = open_answer_;
  window_.save_action()->trigger();
  disc_answer_ = open_answer_;
  window_.save_disc_action()->trigger();
  const std::string reason = "Unable to replace the picture being converted (" + open_answer_;
  EXPECT_EQ(TakeReportedErrors(),
            (std::vector<std::string>{ErrorMessageText(reason + ") in WriteBBCScreen()."),
                                      ErrorMessageText(reason + ") in WriteBootDisc().")}));
  EXPECT_EQ(fs::file_size(open_answer_), size);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(MainWindowTest, AboutShowsTheAboutBox) {
  window_.about_action()->trigger();
  EXPECT_EQ(about_shown_, 1);
}

TEST_F(MainWindowTest, ExitAndClosingEndTheWindow) {
  window_.exit_action()->trigger();
  EXPECT_FALSE(window_.isVisible());
  window_.show();
  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(MainWindowTest, StrengthWithMethodNoneOnlyChangesTheText) {
  OpenGradient();
  auto* strength = Find<QSlider>("strength");
  const int refreshes = window_.refreshes;
  QTest::keyClick(strength, Qt::Key_Right);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "51%");
  strength->setSliderDown(true);
  strength->setSliderPosition(80);
  strength->setSliderDown(false);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "80%");
  EXPECT_EQ(window_.refreshes, refreshes);
}

TEST_F(MainWindowTest, KeyboardStepsRemapAtOnce) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  auto* strength = Find<QSlider>("strength");
  window_.strengths_read.clear();
  QTest::keyClick(strength, Qt::Key_Right);
  QTest::keyClick(strength, Qt::Key_PageUp);
  QTest::keyClick(strength, Qt::Key_Home);
  EXPECT_EQ(window_.strengths_read,
            (std::vector<int>{51, 51 + strength->pageStep(), 0}));
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "0%");
  EXPECT_EQ(Shown(Find<QLabel>("previewImage")), ExpectedPreview(0));
}

TEST_F(MainWindowTest, ADragRemapsWhereItIsReleased) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(3);
  auto* strength = Find<QSlider>("strength");
  const QImage at_start = Shown(Find<QLabel>("previewImage"));
  const int refreshes = window_.refreshes;
  strength->setSliderDown(true);
  for (int position : {45, 30, 20, 10}) strength->setSliderPosition(position);
  EXPECT_EQ(Find<QLabel>("strengthValue")->text(), "10%");
  EXPECT_EQ(window_.refreshes, refreshes);
  EXPECT_EQ(Shown(Find<QLabel>("previewImage")), at_start);
  strength->setSliderDown(false);
  EXPECT_EQ(window_.refreshes, refreshes + 1);
  EXPECT_EQ(window_.strengths_read.back(), 10);
  EXPECT_EQ(Shown(Find<QLabel>("previewImage")), ExpectedPreview(10));
  // A press and release without a move asks for nothing.
  strength->setSliderDown(true);
  strength->setSliderDown(false);
  EXPECT_EQ(window_.refreshes, refreshes + 1);
}

TEST_F(MainWindowTest, ADragWithTheMouseRemapsOnlyOnRelease) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(1);
  auto* strength = Find<QSlider>("strength");
  const int refreshes = window_.refreshes;
  const QPoint handle(strength->width() / 2, strength->height() / 2);
  QTest::mousePress(strength, Qt::LeftButton, {}, handle);
  ASSERT_TRUE(strength->isSliderDown());
  for (int dx : {-10, -20, -30}) QTest::mouseMove(strength, handle + QPoint(dx, 0));
  EXPECT_LT(strength->value(), 50);
  EXPECT_EQ(window_.refreshes, refreshes);
  QTest::mouseRelease(strength, Qt::LeftButton, {}, handle + QPoint(-30, 0));
  EXPECT_EQ(window_.refreshes, refreshes + 1);
  EXPECT_EQ(window_.strengths_read.back(), strength->value());
}

TEST_F(MainWindowTest, ADragThatRestsRemapsWithoutARelease) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  auto* strength = Find<QSlider>("strength");
  const int refreshes = window_.refreshes;
  strength->setSliderDown(true);
  strength->setSliderPosition(70);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_.refreshes == refreshes + 1; }, 5000));
  EXPECT_EQ(window_.strengths_read.back(), 70);
  EXPECT_TRUE(strength->isSliderDown());
  strength->setSliderDown(false);  // nothing moved since it rested
  EXPECT_EQ(window_.refreshes, refreshes + 1);
}

TEST_F(MainWindowTest, NoEventIsLostAfterAStrengthChange) {
  OpenGradient();
  Find<QComboBox>("methodList")->setCurrentIndex(2);
  auto* strength = Find<QSlider>("strength");
  QTest::keyClick(strength, Qt::Key_Left);
  window_.about_action()->trigger();
  EXPECT_EQ(about_shown_, 1);

  strength->setSliderDown(true);
  strength->setSliderPosition(20);
  window_.open_action()->trigger();
  EXPECT_EQ(open_asked_, 2);
  strength->setSliderDown(false);

  QTest::keyClick(strength, Qt::Key_Right);
  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
}

}  // namespace
}  // namespace zarbex
