// The About box, the error box and the automatic-palette question.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "convert/conversion/conversion_state.h"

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
// Yes is the first method, No the second; Escape or closing the box is none: no method.
std::optional<AutoPaletteChoice> AskAutoPaletteMethod(QWidget* parent);
// Several files dropped at once: true to convert them all into a folder, false to open the
// first as a single drop would; none when the box was dismissed.
std::optional<bool> AskConvertDropped(QWidget* parent, int count);
// What a batch did, when some of its pictures failed.
void ShowBatchSummary(QWidget* parent, const QString& summary);
// The error handler of the window: an application-modal box owned by the active window.
void ShowErrorBox(const std::string& message, const std::string& detail);

}  // namespace zarbex
