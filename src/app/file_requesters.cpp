// The file requesters.
#include "app/file_requesters.h"

#include <QFile>
#include <QFileDialog>

#include "app/path_text.h"
#include "imaging/picture_formats.h"

namespace zarbex {
namespace {

// The patterns of a format's suffixes ("*.jpg", "*.jpeg"), joined by `separator`.
QString Patterns(const PictureFormat& format, const char* separator) {
  QStringList patterns;
  for (std::string_view suffix : ListedWords(format.suffixes)) {
    patterns << "*." + QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size()));
  }
  return patterns.join(separator);
}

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
  QStringList all_shown, all_patterns;
  for (const PictureFormat& format : kPictureFormats) {
    all_shown << Patterns(format, ", ");
    all_patterns << Patterns(format, " ");
  }
  QStringList filters;
  filters << QString("All Image Files (%1) (%2)").arg(all_shown.join(", "), all_patterns.join(" "));
  for (const PictureFormat& format : kPictureFormats) {
    const QString label = QString::fromUtf8(format.requester_label.data(),
                                            static_cast<qsizetype>(format.requester_label.size()));
    filters << QString("%1 (%2)").arg(label, Patterns(format, " "));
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

std::vector<std::string> AskPicturesToConvert(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent);
  SetUpOpenRequester(dialog, folder);
  dialog.setWindowTitle("Convert Pictures to a Folder");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return {};
  std::vector<std::string> paths;
  for (const QString& path : dialog.selectedFiles()) paths.push_back(PathBytes(path));
  return paths;
}

std::string AskBatchFolder(QWidget* parent, int count, const QString& folder) {
  QFileDialog dialog(parent);
  dialog.setWindowTitle(QString("Convert %1 Pictures Into").arg(count));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setWindowModality(Qt::ApplicationModal);
  StartIn(dialog, folder, {});
  return RunRequester(dialog);
}

}  // namespace zarbex
