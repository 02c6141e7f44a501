// The open and save file requesters.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace zarbex {

// The filters of the open requester: every picture format, then each format on its own in the
// order of its declaration. The first is selected at first.
QStringList OpenFilters();

// These set a requester up without showing it. An empty folder leaves the system's default; a
// name, when given, is offered in the save requesters' file name box.
void SetUpOpenRequester(QFileDialog& dialog, const QString& folder = {});
void SetUpSaveRequester(QFileDialog& dialog, const QString& folder = {},
                        const QString& name = {});
void SetUpDiscRequester(QFileDialog& dialog, const QString& folder = {},
                        const QString& name = {});

// The chosen path as the file system spells it, or empty when cancelled.
std::string AskOpenPath(QWidget* parent, const QString& folder = {});
std::string AskSavePath(QWidget* parent, const QString& folder = {}, const QString& name = {});
std::string AskDiscPath(QWidget* parent, const QString& folder = {}, const QString& name = {});
// Existing pictures, any number of them, to convert together; empty when cancelled.
std::vector<std::string> AskPicturesToConvert(QWidget* parent, const QString& folder = {});
// The folder a batch of `count` pictures goes into; empty when cancelled.
std::string AskBatchFolder(QWidget* parent, int count, const QString& folder = {});

}  // namespace zarbex
