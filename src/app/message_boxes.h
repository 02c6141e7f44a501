// The About box, the error box and the automatic-palette question.
#pragma once

#include <QString>
#include <string>

class QMessageBox;
class QWidget;

namespace zarbex {

// The build number that follows the version in the About box.
inline constexpr int kBuildNumber = 3;

QString AboutText();

// These set a box up without showing it, so the boxes can be checked without a user.
void SetUpAboutBox(QMessageBox& box);
// The detail, when there is one, is the box's details text.
void SetUpErrorBox(QMessageBox& box, const QString& message, const QString& detail = {});
void SetUpAutoPaletteQuestion(QMessageBox& box);

void ShowAboutBox(QWidget* parent);
// True for Yes (the first method), false for No.
bool AskFirstAutoPaletteMethod(QWidget* parent);
// The error handler of the window: an application-modal box owned by the active window.
void ShowErrorBox(const std::string& message, const std::string& detail);

}  // namespace zarbex
