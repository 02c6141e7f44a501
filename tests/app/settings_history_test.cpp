/*
 * Tests a settings history that starts from one ConversionSettings and keeps the steps recorded
 * after it. Record adds a step only when the settings differ from the current ones. Undo and Redo
 * move one step and return the settings they land on, staying put at either end. A Record after an
 * Undo drops the undone steps. Replace overwrites the current step without adding one, and only
 * the newest kMaxSteps entries are kept.
 */
#include "app/settings_history.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

// Default settings that differ only in mode, so each step in these tests is told apart by its mode
// alone.
ConversionSettings WithMode(int mode) {
  ConversionSettings settings;
  settings.mode = mode;
  return settings;
}

TEST(SettingsHistoryTest, UndoAndRedoWalkTheStepsAndStopAtTheEnds) {
  const ConversionSettings start;
  SettingsHistory history(start);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.Undo(), start);  // nothing to undo: where it is

  ConversionSettings changed = start;
  changed.strength = 80;
  EXPECT_TRUE(history.Record(changed));
  changed.palette.Set(2, 3, 0);
  EXPECT_TRUE(history.Record(changed));
  EXPECT_FALSE(history.Record(changed));  // no change, no step
  changed.adjustments.gamma = 2.0;
  EXPECT_TRUE(history.Record(changed));

  // Each Undo takes back one change in the reverse order: first the gamma returns to the start's
  // 1.0, while the palette entry set before it is still in place.
  EXPECT_EQ(history.Undo().adjustments.gamma, 1.0);
  EXPECT_EQ(history.current().palette.Get(2, 3), 0u);
  EXPECT_EQ(history.Undo().palette, start.palette);
  EXPECT_EQ(history.Undo(), start);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(history.CanRedo());
  EXPECT_EQ(history.Redo().strength, 80);
  EXPECT_EQ(history.Redo().palette.Get(2, 3), 0u);
  EXPECT_EQ(history.Redo(), changed);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.Redo(), changed);
}

TEST(SettingsHistoryTest, AChangeAfterAnUndoDropsWhatWasUndone) {
  SettingsHistory history(WithMode(2));
  history.Record(WithMode(0));
  history.Record(WithMode(1));
  history.Undo();
  history.Undo();
  // Two undos have brought the history back to the start (mode 2), so this record discards the
  // mode 0 and mode 1 steps, and it becomes the only step after the start.
  EXPECT_TRUE(history.Record(WithMode(5)));
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.Undo().mode, 2);
  EXPECT_FALSE(history.CanUndo());
}

TEST(SettingsHistoryTest, ReplaceChangesTheCurrentStepWithoutAStep) {
  SettingsHistory history(WithMode(2));
  history.Record(WithMode(0));
  // The mode 0 step becomes mode 4 in place, so a single Undo still reaches the start and Redo
  // returns mode 4, not mode 0.
  history.Replace(WithMode(4));
  EXPECT_EQ(history.current().mode, 4);
  EXPECT_EQ(history.Undo().mode, 2);
  EXPECT_EQ(history.Redo().mode, 4);
}

TEST(SettingsHistoryTest, KeepsOnlyTheNewestSteps) {
  SettingsHistory history(ConversionSettings{});
  const int changes = static_cast<int>(SettingsHistory::kMaxSteps) + 50;
  for (int strength = 1; strength <= changes; ++strength) {
    ConversionSettings settings;
    settings.strength = strength;
    history.Record(settings);
  }
  int undone = 0;
  while (history.CanUndo()) {
    history.Undo();
    ++undone;
  }
  // With changes = kMaxSteps + 50 distinct records plus the start, only kMaxSteps entries remain,
  // so kMaxSteps - 1 undos reach the oldest one. Its strength is changes - undone = 51, which
  // means the start and the first 50 records were dropped.
  EXPECT_EQ(undone, static_cast<int>(SettingsHistory::kMaxSteps) - 1);
  EXPECT_EQ(history.current().strength, changes - undone);
}

}  // namespace
}  // namespace zarbex
