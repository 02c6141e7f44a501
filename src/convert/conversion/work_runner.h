// Where the conversion's slow work runs. The state gives each piece to a runner as two parts:
// the work, which owns everything it reads and may run on any thread, and its application,
// which stores and shows the result and must run on the thread that gave it.
#pragma once

#include <functional>
#include <memory>

#include "convert/conversion/work_token.h"

namespace zarbex {

class WorkRunner {
 public:
  virtual ~WorkRunner() = default;

  // Runs `work`, then `apply` on the calling thread. The token follows the work: a runner may
  // show its progress and let the user cancel it. A runner that goes away first may drop the
  // work and its application; the token is then cancelled.
  virtual void Run(std::shared_ptr<WorkToken> token, std::function<void()> work,
                   std::function<void()> apply) = 0;
};

// Runs the work at once on the calling thread and applies it before returning: the state's
// default, for the command line, the tests and anything else without an event loop.
class InlineRunner final : public WorkRunner {
 public:
  void Run(std::shared_ptr<WorkToken>, std::function<void()> work,
           std::function<void()> apply) override {
    work();
    apply();
  }
};

}  // namespace zarbex
