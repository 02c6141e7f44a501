// Sharing independent tasks among threads, the calling thread among them, for searches that
// try many things at once and must come out the same however the threads are timed.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace zarbex {

// The threads a search uses when not told: one a processor.
inline int ThreadsToUse(int asked = 0) {
  if (asked > 0) return asked;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Runs task(i) for i below count, each at most once, on up to `threads` threads. A task must
// touch nothing another task touches. After each task it ran, the calling thread reports the
// fraction of tasks done; false stops any task from starting after it. Whether every task ran.
template <typename Task>
bool ShareOut(int count, int threads, const Task& task,
              const std::function<bool(double fraction)>& progress = {}) {
  std::atomic<int> next{0}, done{0};
  std::atomic<bool> stop{false};
  const auto work = [&](bool reporting) {
    for (int i = next++; i < count && !stop; i = next++) {
      task(i);
      const int finished = ++done;
      if (reporting && progress && !progress(static_cast<double>(finished) / count)) stop = true;
    }
  };
  const int used = std::max(1, std::min(threads, count));
  std::vector<std::thread> helpers;
  for (int t = 1; t < used; ++t) {
    try {
      helpers.emplace_back(work, false);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the others share the rest
    }
  }
  work(true);
  for (std::thread& helper : helpers) helper.join();
  return done == count;
}

}  // namespace zarbex
