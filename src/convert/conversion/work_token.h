// The link between a piece of slow work and whoever waits for it: the fraction done, which the
// work reports, and a request to stop, which anyone may make. Both are atomic, so the work may
// run on another thread than the one that watches it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace zarbex {

class WorkToken {
 public:
  // What the work is doing, in a few words for whoever shows its progress.
  explicit WorkToken(std::string doing = {}) : doing_(std::move(doing)) {}
  const std::string& doing() const { return doing_; }

  // Asks the work to stop at its next report; what it keeps then is the work's to say.
  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // The fraction done, 0 to 1, never going back; 0 until the work reports, and for work that
  // cannot tell.
  double fraction() const { return fraction_; }

  // Records the fraction done (a smaller one than before changes nothing); whether the work
  // should go on.
  bool Report(double fraction) {
    double seen = fraction_;
    while (fraction > seen && !fraction_.compare_exchange_weak(seen, fraction)) {
    }
    return !cancelled_;
  }

  // The progress a search takes when it is the part [from, to] of this work. The token must
  // outlive the search.
  std::function<bool(double)> Part(double from, double to) {
    return [this, from, to](double fraction) { return Report(from + (to - from) * fraction); };
  }

 private:
  const std::string doing_;
  std::atomic<bool> cancelled_{false};
  std::atomic<double> fraction_{0.0};
};

}  // namespace zarbex
