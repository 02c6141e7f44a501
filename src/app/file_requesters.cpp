// The file requesters.
#include "app/file_requesters.h"

#include <QFile>
#include <QFileDialog>
#include <array>

namespace zarbex {
namespace {

struct FileFilter {
  const char* description;
  const char* patterns;  // separated by spaces
};

constexpr std::array<FileFilter, 6> kOpenFilters = {{
    {"All Image Files (*.bmp, *.jpg, *.jpeg, *.tga, *.tif, *.tiff, *.png)",
     "*.bmp *.jpg *.jpeg *.tif *.tiff *.tga *.png"},
    {"Windows Bitmap (*.bmp)", "*.bmp"},
    {"JPEG File Interchange Format (*.jpg; *.jpeg)", "*.jpg *.jpeg"},
    {"Tag Image File Format (*.tif, *.tiff)", "*.tif *.tiff"},
    {"Targa (*.tga)", "*.tga"},
    {"Portable Network Graphics (*.png)", "*.png"},
}};

void StartIn(QFileDialog& dialog, const QString& folder, const QString& name) {
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (!name.isEmpty()) dialog.selectFile(name);
}

std::string RunRequester(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

}  // namespace

QStringList OpenFilters() {
  // Qt takes the patterns from the last parentheses; the descriptions already name them, so
  // the requester hides that trailing group.
  QStringList filters;
  for (const FileFilter& filter : kOpenFilters) {
    filters << QString("%1 (%2)").arg(filter.description, filter.patterns);
  }
  return filters;
}

void SetUpOpenRequester(QFileDialog& dialog, const QString& folder) {
  dialog.setWindowTitle("Open Image File");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The folder must exist but the file need not: a missing file simply fails to load.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(OpenFilters());
  dialog.selectNameFilter(OpenFilters().first());
  dialog.setWindowModality(Qt::ApplicationModal);
  StartIn(dialog, folder, {});
}

void SetUpSaveRequester(QFileDialog& dialog, const QString& folder, const QString& name) {
  dialog.setWindowTitle("Save BBC Image");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The path is used exactly as typed and replaces an existing file without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QString());
  dialog.setWindowModality(Qt::ApplicationModal);
  StartIn(dialog, folder, name);
}

void SetUpDiscRequester(QFileDialog& dialog, const QString& folder, const QString& name) {
  dialog.setWindowTitle("Save Disc Image");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({"Disc images (*.ssd)", "All files (*)"});
  dialog.selectNameFilter("Disc images (*.ssd)");
  // Emulators and transfer tools know a disc by its extension, so a bare name gets ".ssd".
  // Like the screen save, an existing file is replaced without a question.
  dialog.setDefaultSuffix("ssd");
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setWindowModality(Qt::ApplicationModal);
  StartIn(dialog, folder, name);
}

std::string AskOpenPath(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent);
  SetUpOpenRequester(dialog, folder);
  return RunRequester(dialog);
}

std::string AskSavePath(QWidget* parent, const QString& folder, const QString& name) {
  QFileDialog dialog(parent);
  SetUpSaveRequester(dialog, folder, name);
  return RunRequester(dialog);
}

std::string AskDiscPath(QWidget* parent, const QString& folder, const QString& name) {
  QFileDialog dialog(parent);
  SetUpDiscRequester(dialog, folder, name);
  return RunRequester(dialog);
}

}  // namespace zarbex
