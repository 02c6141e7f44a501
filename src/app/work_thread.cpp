// Slow work on a pool of threads, results back through the event loop.
#include "app/work_thread.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>

namespace zarbex {

WorkThread::WorkThread(QObject* parent) : QObject(parent) { pool_.setMaxThreadCount(kThreads); }

WorkThread::~WorkThread() {
  for (const std::shared_ptr<WorkToken>& token : running_) token->Cancel();
  // Once the pool is idle nothing more is posted, and what was posted goes with this object.
  pool_.waitForDone();
}

void WorkThread::Run(std::shared_ptr<WorkToken> token, std::function<void()> work,
                     std::function<void()> apply) {
  running_.push_back(token);
  if (on_started) on_started(token);
  pool_.start([this, token, work = std::move(work), apply = std::move(apply)] {
    // Superseded before it began: nothing to do, and its application drops it.
    if (!token->cancelled()) work();
    QMetaObject::invokeMethod(
        this,
        [this, token, apply] {
          running_.erase(std::find(running_.begin(), running_.end(), token));
          apply();
          if (on_finished) on_finished(token);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace zarbex
