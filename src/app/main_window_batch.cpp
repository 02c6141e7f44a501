// The main window's batches: several pictures converted with the current settings into a
// folder, on threads of their own, while the window stays free.
#include <QAction>
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>
#include <thread>

#include "app/main_window.h"
#include "app/path_text.h"
#include "imaging/find_pictures.h"

namespace zarbex {

void MainWindow::ConvertPicturesToFolder() {
  const std::vector<std::string> paths =
      dialogs_.ask_pictures_to_convert(remembered_.open_folder());
  if (!paths.empty()) ConvertSeveral(paths);
}

void MainWindow::ConvertSeveral(const std::vector<std::string>& paths) {
  if (batch_) return;  // one batch at a time
  EndBatches();          // the threads of earlier ones, long since ended or stopped
  // Folders dropped give the pictures in them.
  const FoundPictures found = FindPictures(paths, false);
  if (found.pictures.empty()) {
    ShowStatus("No pictures to convert");
    return;
  }
  const int count = static_cast<int>(found.pictures.size());
  const std::string folder = dialogs_.ask_batch_folder(count, SaveFolder());
  if (folder.empty()) return;
  remembered_.set_save_folder(PathText(folder));

  BatchRequest request;
  request.settings = CurrentSettings();
  request.folder = folder;
  auto batch = std::make_shared<BatchConversion>(request, NameBatchPictures(found.pictures, {}));
  batch_ = batch;
  convert_pictures_action_->setEnabled(false);

  batch_progress_ = new QProgressDialog(QString("Converting %1 pictures...").arg(count),
                                        "Cancel", 0, count, this);
  batch_progress_->setObjectName("batchProgress");
  batch_progress_->setWindowTitle("Convert Pictures");
  batch_progress_->setWindowModality(Qt::WindowModal);
  batch_progress_->setMinimumDuration(0);
  batch_progress_->setAutoClose(false);
  batch_progress_->setAutoReset(false);
  batch_progress_->setValue(0);
  // Wide enough for most names, so that the dialog does not change size with each picture.
  batch_progress_->setMinimumWidth(420);
  // Cancel lets the pictures being written finish, writes no more, and frees the window at
  // once; the workers finish their current pictures without saving them.
  connect(batch_progress_, &QProgressDialog::canceled, this, [this, batch, count] {
    batch->Stop();
    if (batch_ != batch) return;
    const int batch_progress_value = batch_progress_->value();
    batch_.reset();
    batch_progress_->deleteLater();
    batch_progress_ = nullptr;
    convert_pictures_action_->setEnabled(true);
    ShowStatus(QString("Stopped after %1 of %2 pictures; those are complete")
                   .arg(batch_progress_value)
                   .arg(count));
  });

  // Every thread of a batch is joined before the window goes, so `this` outlives them; what
  // they post to it is dropped if it has gone by the time the event loop runs.
  MainWindow* window = this;
  const auto finished = std::make_shared<int>(0);
  BatchConversion::Listener listener;
  listener.started = [window, batch, count](int index) {
    constexpr int kLongestName = 40;
    QString name = QFileInfo(PathText(batch->pictures()[index].input)).fileName();
    if (name.size() > kLongestName) {
      name = name.left(kLongestName / 2 - 1) + QChar(0x2026) + name.right(kLongestName / 2);
    }
    QMetaObject::invokeMethod(window, [window, batch, name, count] {
      if (window->batch_ == batch && window->batch_progress_) {
        window->batch_progress_->setLabelText(
            QString("Converting %1 pictures: %2").arg(count).arg(name));
      }
    }, Qt::QueuedConnection);
  };
  listener.finished = [window, batch, finished](int, const BatchResult&) {
    const int done = ++*finished;
    QMetaObject::invokeMethod(window, [window, batch, done] {
      if (window->batch_ == batch && window->batch_progress_) {
        window->batch_progress_->setValue(done);
      }
    }, Qt::QueuedConnection);
  };
  // The thread holds the batch: a cancelled one may still be finishing its pictures.
  batch_threads_.emplace_back([window, batch, listener] {
    std::vector<BatchResult> results = batch->Run({}, listener);
    QMetaObject::invokeMethod(window, [window, batch, results = std::move(results)] {
      if (window->batch_ == batch) window->BatchEnded(results);
    }, Qt::QueuedConnection);
  });
}

void MainWindow::EndBatches() {
  if (batch_) batch_->Stop();
  for (std::thread& thread : batch_threads_) thread.join();
  batch_threads_.clear();
}

void MainWindow::BatchEnded(const std::vector<BatchResult>& results) {
  const std::shared_ptr<BatchConversion> batch = std::move(batch_);
  delete batch_progress_;
  batch_progress_ = nullptr;
  convert_pictures_action_->setEnabled(true);
  const QString summary = QString::fromStdString(BatchSummary(batch->pictures(), results));
  const bool failures = std::any_of(results.begin(), results.end(), [](const BatchResult& r) {
    return r.outcome != BatchResult::Outcome::kConverted;
  });
  ShowStatus(summary.left(1).toUpper() + summary.mid(1));
  if (failures) dialogs_.show_batch_summary(summary.left(1).toUpper() + summary.mid(1));
}

}  // namespace zarbex
