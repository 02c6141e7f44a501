// The open and save file requesters.
#pragma once

#include <QStringList>
#include <string>

class QFileDialog;
class QWidget;

namespace zarbex {

// The six filters of the open requester, the first (every picture format) selected at first.
QStringList OpenFilters();

// These set a requester up without showing it.
void SetUpOpenRequester(QFileDialog& dialog);
void SetUpSaveRequester(QFileDialog& dialog);
void SetUpDiscRequester(QFileDialog& dialog);

// The chosen path as the file system spells it, or empty when cancelled.
std::string AskOpenPath(QWidget* parent);
std::string AskSavePath(QWidget* parent);
std::string AskDiscPath(QWidget* parent);

}  // namespace zarbex
