// The settings history.
#include "app/settings_history.h"

namespace zarbex {

// Starts with one step, so at_ always names a step and Undo, Redo and current() can index without
// a check.
SettingsHistory::SettingsHistory(const ConversionSettings& start) : steps_{start} {}

bool SettingsHistory::Record(const ConversionSettings& now) {
  if (now == steps_[at_]) return false;
  // Cutting the line just after the current step drops every undone step, so Redo has nothing left
  // once something new is recorded.
  steps_.resize(at_ + 1);
  steps_.push_back(now);
  ++at_;
  // At 201 steps the oldest is erased and at_ moves back one, so it still names the step just
  // pushed.
  if (steps_.size() > kMaxSteps) {
    steps_.erase(steps_.begin());
    --at_;
  }
  return true;
}

void SettingsHistory::Replace(const ConversionSettings& now) { steps_[at_] = now; }

const ConversionSettings& SettingsHistory::Undo() {
  if (CanUndo()) --at_;
  return steps_[at_];
}

const ConversionSettings& SettingsHistory::Redo() {
  if (CanRedo()) ++at_;
  return steps_[at_];
}

}  // namespace zarbex
