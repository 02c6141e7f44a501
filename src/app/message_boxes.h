// The About box, the error box, the automatic-palette question and the small questions beside it.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "convert/conversion/conversion_state.h"

class QInputDialog;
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
// Mode 7's caption, in a line that takes no more than the row holds beside its two codes.
void SetUpCaptionQuestion(QInputDialog& dialog, const std::string& current);
// The text (UTF-8), empty for none; none when cancelled.
std::optional<std::string> AskCaption(QWidget* parent, const std::string& current);
// What a batch did, when some of its pictures failed.
void ShowBatchSummary(QWidget* parent, const QString& summary);
// The error handler of the window: an application-modal box owned by the active window.
void ShowErrorBox(const std::string& message, const std::string& detail);

}  // namespace zarbex
