/*
 * Tests the program's message boxes and file requesters in two ways. Each SetUp function
 * configures a bare QMessageBox or QFileDialog, and the test then reads back its title, icon,
 * buttons, modality, filters and starting folder. Each Ask function is driven end to end: a
 * callback queued with AnswerNextModal receives the modal widget once it opens and clicks, presses
 * a key, accepts or rejects it, so the blocking call returns the answer under test. The error box
 * test swaps in ShowErrorBox as the error handler and restores the previous handler before it
 * ends.
 */
#include "app/message_boxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <tuple>

#include "app/dialog_runner.h"
#include "app/file_requesters.h"
#include "app/qt_print.h"
#include "convert/machine/report_error.h"
#include "convert/search/remap_stage.h"
#include "support/reported_errors.h"

namespace zarbex {
namespace {

TEST(AboutBoxTest, TextHasTheVersionTheWarningAndItsLineStructure) {
  const QString text = AboutText();
  EXPECT_TRUE(text.startsWith("Zarbex version 0.7.5.3 (alpha release)\n\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\n\nPlease note that this program is unfinished and as such is \n"
                            "potentially unstable. You use this entirely at your own risk!\n\n"));
  EXPECT_FALSE(text.endsWith('\n'));
  EXPECT_FALSE(text.contains('\r'));
  // Version, author, two rights lines, two warning lines, two thanks lines, empty lines between.
  const QStringList lines = text.split('\n');
  // Splitting on '\n' gives one entry per line, so 12 entries means eight text lines and four
  // empty separators; a trailing '\n' would add an empty 13th entry.
  ASSERT_EQ(lines.size(), 12);
  for (int empty : {1, 3, 6, 9}) EXPECT_TRUE(lines[empty].isEmpty()) << empty;
  for (int full : {0, 2, 4, 5, 7, 8, 10, 11}) EXPECT_FALSE(lines[full].isEmpty()) << full;
}

TEST(AboutBoxTest, IsAnInformationBoxWithOk) {
  QMessageBox box;
  SetUpAboutBox(box);
  EXPECT_EQ(box.windowTitle(), "Zarbex");
  EXPECT_EQ(box.icon(), QMessageBox::Information);
  EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(box.text(), AboutText());
  EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
}

TEST(AutoPaletteQuestionTest, AsksWithYesAndNoAndNoIcon) {
  QMessageBox box;
  SetUpAutoPaletteQuestion(box);
  // Shown first because isVisible is false for every child of a window that has not been shown, so
  // only after this does it tell which buttons the box displays.
  box.show();
  EXPECT_EQ(box.windowTitle(), "Auto palette");
  EXPECT_EQ(box.text(), "Click 'Yes' for method 1 and 'No' for method 2");
  EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
  QStringList shown;
  for (QAbstractButton* button : box.buttons()) {
    // Ampersands are removed because a style may put mnemonic markers in the standard button
    // texts, such as "&Yes".
    if (button->isVisible()) shown << button->text().remove('&');
  }
  // Sorted because the order of the buttons follows the platform's button layout, not the order
  // they were added.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"No", "Yes"}));
}

TEST(AutoPaletteQuestionTest, YesAndNoChooseTheMethodsAndEscapeOrClosingNeither) {
  using Answer = std::function<void(QMessageBox*)>;
  // Each case gives a name, an action on the box and the expected result. Return counts as Yes,
  // and nullopt means the answer chose neither method.
  const std::tuple<const char*, Answer, std::optional<AutoPaletteChoice>> cases[] = {
      {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); },
       AutoPaletteChoice::kFirstMethod},
      {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); },
       AutoPaletteChoice::kSecondMethod},
      {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
       AutoPaletteChoice::kFirstMethod},
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, std::nullopt},
      {"close box", [](QMessageBox* box) { box->close(); }, std::nullopt},
  };
  for (const auto& [name, answer, choice] : cases) {
    SCOPED_TRACE(name);
    // Queued before AskAutoPaletteMethod, which blocks until the box closes; the callback runs
    // during that call, so capturing answer by reference stays valid. The ASSERT_NE returns only
    // from the lambda.
    AnswerNextModal([&answer](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      answer(box);
    });
    EXPECT_EQ(AskAutoPaletteMethod(nullptr), choice);
  }
}

TEST(ErrorBoxTest, ReportErrorShowsOneCriticalBoxTitledZarbex) {
  // SetErrorHandler hands back the handler it replaces; it is kept so it can be put back below and
  // later tests see reports as before.
  const ErrorHandler previous = SetErrorHandler(ShowErrorBox);
  int boxes = 0;
  AnswerNextModal([&boxes](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    ++boxes;
    EXPECT_EQ(box->windowTitle(), "Zarbex");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->text(), "Unfortunately an error has occurred.\n\n"
                           "Reason: Dither value out of range (-1) in RemapImage().");
    box->button(QMessageBox::Ok)->click();
  });
  // With one argument the box text is "Unfortunately an error has occurred.\n\nReason: " followed
  // by the message.
  ReportError("Dither value out of range (-1) in RemapImage().");
  // A detail goes into the box's details, below the message.
  AnswerNextModal([&boxes](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    ++boxes;
    EXPECT_EQ(box->text(), "Unfortunately an error has occurred.\n\n"
                           "Reason: Unable to create file (/x/y.scr) in WriteBBCScreen().");
    EXPECT_EQ(box->detailedText(), "no such folder");
    box->button(QMessageBox::Ok)->click();
  });
  // The second argument goes into detailedText, not into the main text.
  ReportError("Unable to create file (/x/y.scr) in WriteBBCScreen().", "no such folder");
  SetErrorHandler(previous);
  // Two callbacks ran, so each ReportError opened exactly one box.
  EXPECT_EQ(boxes, 2);
  // Checks that, while the box handler was installed, no report reached the list that
  // TakeReportedErrors drains.
  EXPECT_TRUE(TakeReportedErrors().empty());
}

TEST(OpenRequesterTest, HasTheTitleAndAFilterForEveryFormatWithTheFirstSelected) {
  QFileDialog dialog;
  SetUpOpenRequester(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Open Image File");
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  // Each filter is a description that itself lists extensions, followed by the pattern group the
  // dialog matches against.
  const QStringList expected = {
      "All Image Files (*.bmp, *.jpg, *.jpeg, *.tif, *.tiff, *.tga, *.png, *.webp, *.gif, "
      "*.heic, *.heif) (*.bmp *.jpg *.jpeg *.tif *.tiff *.tga *.png *.webp *.gif *.heic *.heif)",
      "Windows Bitmap (*.bmp) (*.bmp)",
      "JPEG File Interchange Format (*.jpg; *.jpeg) (*.jpg *.jpeg)",
      "Tag Image File Format (*.tif, *.tiff) (*.tif *.tiff)",
      "Targa (*.tga) (*.tga)",
      "Portable Network Graphics (*.png) (*.png)",
      "WebP (*.webp) (*.webp)",
      "Graphics Interchange Format (*.gif) (*.gif)",
      "High Efficiency Image File (*.heic, *.heif) (*.heic *.heif)",
  };
  EXPECT_EQ(dialog.nameFilters(), expected);
  // The requester shows the descriptions alone, the first selected.
  const QStringList shown = {
      "All Image Files (*.bmp, *.jpg, *.jpeg, *.tif, *.tiff, *.tga, *.png, *.webp, *.gif, *.heic, "
      "*.heif)",
      "Windows Bitmap (*.bmp)",
      "JPEG File Interchange Format (*.jpg; *.jpeg)",
      "Tag Image File Format (*.tif, *.tiff)",
      "Targa (*.tga)",
      "Portable Network Graphics (*.png)",
      "WebP (*.webp)",
      "Graphics Interchange Format (*.gif)",
      "High Efficiency Image File (*.heic, *.heif)",
  };
  EXPECT_EQ(dialog.selectedNameFilter(), shown.first());
  // "fileTypeCombo" is the object name of the type list in Qt's widget-based dialog, so this finds
  // it only when that dialog is used.
  const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  QStringList items;
  for (int i = 0; i < types->count(); ++i) items << types->itemText(i);
  EXPECT_EQ(items, shown);
  EXPECT_EQ(types->currentIndex(), 0);
}

TEST(SaveRequesterTest, HasTheTitleNoFilterAndNoOverwriteQuestion) {
  QFileDialog dialog;
  SetUpSaveRequester(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Save BBC Image");
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
  EXPECT_LE(dialog.nameFilters().size(), 1);  // Qt's own "All Files (*)" at most
}

TEST(DiscRequesterTest, OffersDiscImagesAndAllFiles) {
  QFileDialog dialog;
  SetUpDiscRequester(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Save Disc Image");
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.nameFilters(), (QStringList{"Disc images (*.ssd)", "All files (*)"}));
  EXPECT_EQ(dialog.selectedNameFilter(), "Disc images (*.ssd)");
  // A default suffix is appended only to a typed name that has no extension, as the next test
  // traces.
  EXPECT_EQ(dialog.defaultSuffix(), "ssd");
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(DiscRequesterTest, ABareNameGetsTheDiscExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // "picture" becomes "picture.ssd", "picture.ssd" is unchanged, and "picture.dsd" keeps its own
  // extension rather than gaining a second one.
  for (const auto& [typed, chosen] : {std::pair{"picture", "picture.ssd"},
                                     {"picture.ssd", "picture.ssd"},
                                     {"picture.dsd", "picture.dsd"}}) {
    AnswerNextModal([&dir, typed](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(dir.path());
      dialog->selectFile(typed);
      static_cast<QDialog*>(dialog)->accept();  // public in QDialog, dispatched to QFileDialog
    });
    // The expected path goes through QFile::encodeName, so AskDiscPath returns the file name in
    // the local 8-bit encoding as a std::string.
    EXPECT_EQ(AskDiscPath(nullptr), QFile::encodeName(dir.filePath(chosen)).toStdString());
  }
}

TEST(RequesterTest, CancellingGivesAnEmptyPath) {
  const std::function<std::string()> asks[] = {
      [] { return AskOpenPath(nullptr); },
      [] { return AskSavePath(nullptr); },
      [] { return AskDiscPath(nullptr); },
  };
  for (const auto& ask : asks) {
    // Rejecting makes exec report Rejected, which each Ask function turns into an empty string.
    AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(ask(), "");
  }
}

TEST(RequesterTest, StartInTheFolderGivenWithTheSuggestedName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFileDialog open;
  SetUpOpenRequester(open, dir.path());
  EXPECT_EQ(open.directory().absolutePath(), QDir(dir.path()).absolutePath());
  // Both set-up functions share one signature (dialog, folder, suggested name), so they can be
  // looped over as function pointers.
  for (auto set_up : {&SetUpSaveRequester, &SetUpDiscRequester}) {
    QFileDialog save;
    set_up(save, dir.path(), "holiday");
    EXPECT_EQ(save.directory().absolutePath(), QDir(dir.path()).absolutePath());
    // "fileNameEdit" is the name field of Qt's widget-based dialog, where the suggested name
    // appears.
    const auto* name = save.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "holiday");
  }
  // The screen is saved under the name as suggested: no extension is forced on it.
  AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  // Accepted as suggested, the path is the folder plus "holiday" with no suffix, since the save
  // requester's default suffix is empty.
  EXPECT_EQ(AskSavePath(nullptr, dir.path(), "holiday"),
            QFile::encodeName(QDir(dir.path()).filePath("holiday")).toStdString());
}

}  // namespace
}  // namespace zarbex
