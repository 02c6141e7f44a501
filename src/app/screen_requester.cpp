// The screen dump requester and the mode question.
#include "app/screen_requester.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <filesystem>

#include "convert/machine/catalogue_reader.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

int QuestionWidthForTitle(const QWidget& dialog) {
  QFont title_font = dialog.font();
  title_font.setBold(true);
  const int title = QFontMetrics(title_font).horizontalAdvance(dialog.windowTitle());
  const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // The text a quarter wider than measured, for a larger title font; the icon and three
  // buttons each a square of the bar's height, and as much again of margins.
  return title * 5 / 4 + 8 * bar;
}

}  // namespace

int OfferedScreenMode(std::uintmax_t dump_length, int current_mode) {
  const std::vector<int> modes = ModesOfLength(dump_length);
  if (modes.empty() || std::find(modes.begin(), modes.end(), current_mode) != modes.end()) {
    return current_mode;
  }
  return modes.front();
}

void SetUpScreenRequester(QFileDialog& dialog) {
  dialog.setWindowTitle("Open BBC Screen");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Dumps carry no extension of their own.
  dialog.setNameFilters({"All files (*)"});
  dialog.setWindowModality(Qt::ApplicationModal);
}

void SetUpScreenModeQuestion(QInputDialog& dialog, int offered_mode) {
  dialog.setWindowTitle("Open BBC Screen");
  dialog.setLabelText("The dump is a screen of:");
  QStringList labels;
  for (const ScreenMode& mode : ModeTable) labels << mode.label;
  dialog.setComboBoxItems(labels);
  dialog.setComboBoxEditable(false);
  if (const ScreenMode* offered = FindScreenMode(offered_mode)) {
    dialog.setTextValue(offered->label);
  }
  dialog.setWindowModality(Qt::ApplicationModal);
  // Its own controls need little room, but the title bar holds the title, often in a bold
  // font, beside the window's icon and buttons: the question is made wide enough for both.
  // The dialog sizes itself to its contents, so the room is given to its question's text.
  if (auto* label = dialog.findChild<QLabel*>()) {
    const QStyle* style = dialog.style();
    const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin) +
                        style->pixelMetric(QStyle::PM_LayoutRightMargin);
    label->setMinimumWidth(QuestionWidthForTitle(dialog) - margins);
  }
}


std::optional<int> ChosenScreenMode(const QInputDialog& dialog) {
  for (const ScreenMode& mode : ModeTable) {
    if (dialog.textValue() == mode.label) return mode.number;
  }
  return std::nullopt;
}

std::optional<ScreenDumpChoice> AskScreenDump(QWidget* parent, int current_mode) {
  QFileDialog requester(parent);
  SetUpScreenRequester(requester);
  if (requester.exec() != QDialog::Accepted || requester.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  const std::string path = QFile::encodeName(requester.selectedFiles().first()).toStdString();
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(path, ec);
  QInputDialog question(parent);
  SetUpScreenModeQuestion(question, OfferedScreenMode(ec ? 0 : length, current_mode));
  if (question.exec() != QDialog::Accepted) return std::nullopt;
  const std::optional<int> mode = ChosenScreenMode(question);
  if (!mode) return std::nullopt;
  return ScreenDumpChoice{path, *mode};
}

}  // namespace zarbex
