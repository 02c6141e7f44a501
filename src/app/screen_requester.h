// The questions of File, Open BBC Screen: which dump, and which mode it is a screen of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QFileDialog;
class QInputDialog;
class QWidget;

namespace zarbex {

struct ScreenDumpChoice {
  std::string path;
  int mode;
};

// The mode first offered for a dump of that many bytes: the current mode when its screen is
// that long, else the first mode in the list whose screen is, else the current mode.
int OfferedScreenMode(std::uintmax_t dump_length, int current_mode);

// These set the questions up without showing them.
void SetUpScreenRequester(QFileDialog& dialog);
void SetUpScreenModeQuestion(QInputDialog& dialog, int offered_mode);
// The mode number of the mode list label chosen in the question; none for any other text.
std::optional<int> ChosenScreenMode(const QInputDialog& dialog);

// Asks for a dump, then for its mode; none when either question is cancelled.
std::optional<ScreenDumpChoice> AskScreenDump(QWidget* parent, int current_mode);

}  // namespace zarbex
