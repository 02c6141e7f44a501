#include "app/screen_requester.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QStyle>
#include <QTemporaryDir>
#include <fstream>

#include "app/dialog_runner.h"

namespace zarbex {
namespace {

TEST(ScreenRequesterTest, OffersTheModeTheDumpsLengthAllows) {
  const struct {
    std::uintmax_t length;
    int current;
    int offered;
  } cases[] = {
      {20480, 1, 1}, {20480, 2, 2}, {20480, 5, 0},  // the current mode when it can be
      {10240, 8, 8}, {10240, 2, 4},                 // else the first of the right length
      {12345, 5, 5}, {0, 2, 2},                     // no screen's length: the current mode
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OfferedScreenMode(c.length, c.current), c.offered)
        << c.length << " bytes in mode " << c.current;
  }
}

TEST(ScreenRequesterTest, AsksForAnExistingFileAndThenAModeOfTheList) {
  QFileDialog requester;
  SetUpScreenRequester(requester);
  EXPECT_EQ(requester.windowTitle(), "Open BBC Screen");
  EXPECT_EQ(requester.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(requester.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(requester.windowModality(), Qt::ApplicationModal);

  QInputDialog question;
  SetUpScreenModeQuestion(question, 5);
  EXPECT_EQ(question.windowTitle(), "Open BBC Screen");
  EXPECT_EQ(question.comboBoxItems(),
            (QStringList{"Mode 0", "Mode 1", "Mode 2", "Mode 4", "Mode 5", "Mode 8", "Mode 7"}));
  EXPECT_FALSE(question.isComboBoxEditable());
  EXPECT_EQ(question.textValue(), "Mode 5");
  EXPECT_EQ(ChosenScreenMode(question), 5);
  question.setTextValue("Mode 8");
  EXPECT_EQ(ChosenScreenMode(question), 8);
  question.setTextValue("Mode 3");  // not in the list: the choice stays
  EXPECT_EQ(ChosenScreenMode(question), 8);
}

// The window manager writes the title in its own font beside its buttons: the question is wide
// enough for the whole title in bold, with room for an icon and three buttons.
TEST(ScreenRequesterTest, TheModeQuestionIsWideEnoughForItsTitle) {
  QInputDialog question;
  SetUpScreenModeQuestion(question, 2);
  question.show();
  QFont bold = question.font();
  bold.setBold(true);
  const int title = QFontMetrics(bold).horizontalAdvance(question.windowTitle());
  const int button = question.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  EXPECT_GE(question.width(), title + 4 * button);
  question.close();
}

TEST(ScreenRequesterTest, GivesThePathAndTheChosenModeOrNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dump = dir.filePath("dump");
  std::ofstream(QFile::encodeName(dump).toStdString(), std::ios::binary)
      << std::string(10240, '\0');
  for (const bool cancel_mode : {false, true}) {
    QString offered;
    AnswerNextModal([&](QWidget* modal) {
      auto* requester = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(requester, nullptr);
      requester->setDirectory(dir.path());
      requester->selectFile("dump");
      AnswerNextModal([&](QWidget* second) {
        auto* question = qobject_cast<QInputDialog*>(second);
        ASSERT_NE(question, nullptr);
        offered = question->textValue();
        question->setTextValue("Mode 8");
        if (cancel_mode) {
          question->reject();
        } else {
          question->accept();
        }
      });
      static_cast<QDialog*>(requester)->accept();
    });
    const std::optional<ScreenDumpChoice> choice = AskScreenDump(nullptr, 2);
    EXPECT_EQ(offered, "Mode 4");  // 10K: mode 2 cannot be, the first 10K mode is offered
    if (cancel_mode) {
      EXPECT_FALSE(choice);
    } else {
      ASSERT_TRUE(choice);
      EXPECT_EQ(choice->path, QFile::encodeName(dump).toStdString());
      EXPECT_EQ(choice->mode, 8);
    }
  }
  AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(AskScreenDump(nullptr, 2));
}

}  // namespace
}  // namespace zarbex
