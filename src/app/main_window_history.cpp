// The main window's undo and redo: each step is the whole settings value, put back into the
// controls and the state at once.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "app/main_window.h"
#include "app/settings_history.h"

namespace zarbex {

ConversionSettings MainWindow::CurrentSettings() const {
  // The state takes the strength from its control only when it remaps.
  ConversionSettings settings = state_->settings();
  settings.strength = strength_->value();
  return settings;
}

void MainWindow::NoteSettings() {
  if (!history_) return;
  if (history_->Record(CurrentSettings())) UpdateUndoActions();
}

void MainWindow::Undo() {
  if (history_ && history_->CanUndo()) ApplyHistoryStep(history_->Undo());
}

void MainWindow::Redo() {
  if (history_ && history_->CanRedo()) ApplyHistoryStep(history_->Redo());
}

void MainWindow::ApplyHistoryStep(const ConversionSettings& settings) {
  // The controls are set without their signals, so the state reruns its stages once, for all
  // of the changes together.
  {
    const QSignalBlocker modes(mode_list_);
    const QSignalBlocker methods(method_list_);
    const QSignalBlocker strength(strength_);
    const QSignalBlocker smooth(smooth_);
    const QSignalBlocker serpentine(serpentine_action_);
    mode_list_->setCurrentIndex(mode_list_->findData(settings.mode));
    method_list_->setCurrentIndex(method_list_->findData(settings.method));
    strength_->setValue(settings.strength);
    strength_value_->setText(QString::number(settings.strength) + "%");
    smooth_->setChecked(settings.smooth_scaling);
    serpentine_action_->setChecked(settings.scan == ScanOrder::kSerpentine);
    match_action(settings.match)->setChecked(true);
  }
  ShowTeletextOptions(settings.teletext);
  ShowViewingDistance(settings.viewing_distance);
  remembered_.set_mode(settings.mode);
  remembered_.set_method(settings.method);
  remembered_.set_strength(settings.strength);
  remembered_.set_smooth_scaling(settings.smooth_scaling);
  remembered_.set_serpentine(settings.scan == ScanOrder::kSerpentine);
  remembered_.set_perceptual(settings.match == ColourMatch::kPerceptual);
  remembered_.set_viewing_distance(settings.viewing_distance);
  state_->ApplySettings(settings);
  // A crop the picture cannot hold was dropped: the step says what is in force.
  history_->Replace(CurrentSettings());
  UpdateUndoActions();
}

void MainWindow::UpdateUndoActions() {
  undo_action_->setEnabled(history_ && history_->CanUndo());
  redo_action_->setEnabled(history_ && history_->CanRedo());
}

}  // namespace zarbex
