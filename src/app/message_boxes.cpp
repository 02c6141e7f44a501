// The program's message boxes.
#include "app/message_boxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "convert/settings/teletext_options.h"

namespace zarbex {

// The version macro is a string literal joined to the text before it at compile time; the build
// number follows it after a dot, then the release note and credits.
QString AboutText() {
  return QString("Zarbex version " ZARBEX_VERSION ".") + QString::number(kBuildNumber) +
         " (alpha release)\n\n"
         "Written by the Zarbex team.\n\n"
         "You may use and pass on this program free of charge.\n"
         "All other rights are reserved by its authors.\n\n"
         "Please note that this program is unfinished and as such is \n"
         "potentially unstable. You use this entirely at your own risk!\n\n"
         "Thanks to everyone who tried the early versions\n"
         "and to all who keep the BBC Micro's documentation alive.";
}

// Only configures the box and does not show it. ShowAboutBox runs it, and a caller can also look
// at a configured box without blocking.
void SetUpAboutBox(QMessageBox& box) {
  box.setWindowTitle("Zarbex");
  box.setIcon(QMessageBox::Information);
  box.setText(AboutText());
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
}

void SetUpErrorBox(QMessageBox& box, const QString& message, const QString& detail) {
  box.setWindowTitle("Zarbex");
  box.setIcon(QMessageBox::Critical);
  box.setText(message);
  // Detail is set only when there is some, so an empty one adds no Show Details button to the box.
  if (!detail.isEmpty()) box.setDetailedText(detail);
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
}

void SetUpAutoPaletteQuestion(QMessageBox& box) {
  box.setWindowTitle("Auto palette");
  box.setIcon(QMessageBox::NoIcon);
  box.setText("Click 'Yes' for method 1 and 'No' for method 2");
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  // Left alone, the box would take Escape and its close box as No and run the second method.
  // A hidden Cancel takes them instead.
  box.addButton(QMessageBox::Cancel)->hide();
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::ApplicationModal);
}

void ShowAboutBox(QWidget* parent) {
  QMessageBox box(parent);
  SetUpAboutBox(box);
  box.exec();
}

std::optional<AutoPaletteChoice> AskAutoPaletteMethod(QWidget* parent) {
  QMessageBox box(parent);
  SetUpAutoPaletteQuestion(box);
  // Yes gives the first method and No the second. Escape and the close box land on the hidden
  // Cancel, so any other result gives none and no method runs.
  switch (box.exec()) {
    case QMessageBox::Yes: return AutoPaletteChoice::kFirstMethod;
    case QMessageBox::No: return AutoPaletteChoice::kSecondMethod;
    default: return std::nullopt;
  }
}

std::optional<bool> AskConvertDropped(QWidget* parent, int count) {
  QMessageBox box(parent);
  box.setWindowTitle("Zarbex");
  box.setIcon(QMessageBox::Question);
  box.setText(QString("%1 files were dropped. Convert them all with the current settings into "
                      "a folder, or open the first?")
                  .arg(count));
  // These are custom buttons, so exec's result does not say which one was clicked. The choice is
  // read from clickedButton instead.
  QPushButton* all = box.addButton("Convert All...", QMessageBox::AcceptRole);
  QPushButton* first = box.addButton("Open First", QMessageBox::RejectRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(all);
  // Open First has the reject role, but Escape is tied to Cancel, so Escape and the close box give
  // none rather than opening the first file.
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  if (box.clickedButton() == all) return true;
  if (box.clickedButton() == first) return false;
  return std::nullopt;
}

void SetUpCaptionQuestion(QInputDialog& dialog, const std::string& current) {
  dialog.setWindowTitle("Caption");
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(QString("Text over the picture in mode 7, up to %1 characters (empty for "
                              "none):")
                          .arg(kMaxCaption));
  dialog.setTextValue(QString::fromStdString(current));
  dialog.setWindowModality(Qt::ApplicationModal);
  // The line edit exists once the mode is text; it is the dialog's only one.
  if (auto* line = dialog.findChild<QLineEdit*>()) line->setMaxLength(kMaxCaption);
}

std::optional<std::string> AskCaption(QWidget* parent, const std::string& current) {
  QInputDialog dialog(parent);
  SetUpCaptionQuestion(dialog, current);
  // Cancel, Escape and the close box give none. An accepted empty text is returned as an empty
  // string, which means no caption.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

void ShowBatchSummary(QWidget* parent, const QString& summary) {
  QMessageBox box(parent);
  box.setWindowTitle("Zarbex");
  box.setIcon(QMessageBox::Warning);
  box.setText(summary);
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void ShowErrorBox(const std::string& message, const std::string& detail) {
  // The box is parented on whichever window is active, which may be none. It is application modal
  // either way.
  QMessageBox box(QApplication::activeWindow());
  SetUpErrorBox(box, QString::fromStdString(message), QString::fromStdString(detail));
  box.exec();
}

}  // namespace zarbex
