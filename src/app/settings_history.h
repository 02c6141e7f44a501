// The window's undo and redo: every set of settings the user made, one value per step.
#pragma once

#include <cstddef>
#include <vector>

#include "convert/settings/conversion_settings.h"

namespace zarbex {

// A line of whole settings values with a place in it. Each step keeps the settings as they
// stood after a change, so undoing one puts the previous value back whole, whatever kind of
// change it was; nothing is replayed.
class SettingsHistory {
 public:
  // The oldest steps go once there are more than this; each is a few hundred bytes.
  static constexpr std::size_t kMaxSteps = 200;

  explicit SettingsHistory(const ConversionSettings& start);

  // Adds `now` as a step after the current one when it differs from it, dropping any steps
  // that were undone; whether it was added.
  bool Record(const ConversionSettings& now);
  // Changes the current step in place, without a step of its own: for what changed without
  // the user asking (a crop dropped because a newly opened picture is smaller than it).
  void Replace(const ConversionSettings& now);

  bool CanUndo() const { return at_ > 0; }
  bool CanRedo() const { return at_ + 1 < steps_.size(); }
  // Move one step back or forward and give the settings there; the current ones when there
  // is no step that way.
  const ConversionSettings& Undo();
  const ConversionSettings& Redo();
  const ConversionSettings& current() const { return steps_[at_]; }

 private:
  std::vector<ConversionSettings> steps_;
  std::size_t at_ = 0;
};

}  // namespace zarbex
