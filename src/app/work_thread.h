// The window's runner for the conversion's slow work: each piece runs on a thread of its own
// pool and its result is applied back on the window's thread, so the window keeps painting and
// answering meanwhile.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

#include "convert/conversion/work_runner.h"

namespace zarbex {

class WorkThread : public QObject, public WorkRunner {
  Q_OBJECT

 public:
  // At most this many pieces run at once; a later one waits for a thread. A piece cancelled
  // before it starts is applied without being run.
  static constexpr int kThreads = 2;

  explicit WorkThread(QObject* parent = nullptr);
  // Cancels every piece still running and waits for it; nothing more is applied.
  ~WorkThread() override;

  void Run(std::shared_ptr<WorkToken> token, std::function<void()> work,
           std::function<void()> apply) override;

  // Told on this object's thread when a piece starts, and once it has been applied.
  std::function<void(const std::shared_ptr<WorkToken>&)> on_started;
  std::function<void(const std::shared_ptr<WorkToken>&)> on_finished;

 private:
  QThreadPool pool_;
  std::vector<std::shared_ptr<WorkToken>> running_;
};

}  // namespace zarbex
