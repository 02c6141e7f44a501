// The program's one window: its menus and controls call the conversion state, which it shows.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/remembered_settings.h"
#include "app/screen_requester.h"
#include "app/work_thread.h"
#include "convert/conversion/batch_conversion.h"
#include "convert/conversion/conversion_state.h"
#include "convert/conversion/conversion_view.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileInfo;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;

namespace zarbex {

class ColourSwatch;
class PictureDialog;
class SettingsHistory;
class PictureDisplay;
class ZoomView;

// The dialogs some operations run first. The window binds them to the real requesters and
// boxes; tests replace them so that nothing blocks. Folders and names are where a requester
// starts and what it suggests; empty leaves the system's choice.
struct WindowDialogs {
  // Empty when cancelled.
  std::function<std::string(const QString& folder)> ask_open_path;
  // None when the question was dismissed.
  std::function<std::optional<AutoPaletteChoice>()> ask_auto_method;
  // The slot's colour, and the selector's top-left corner on the screen; none when nothing was
  // chosen.
  std::function<std::optional<Colour>(Colour current, QPoint top_left)> pick_colour;
  // Empty when cancelled.
  std::function<std::string(const QString& folder, const QString& name)> ask_save_path;
  std::function<std::string(const QString& folder, const QString& name)> ask_disc_path;
  std::function<void()> show_about;
  std::function<std::optional<ScreenDumpChoice>()> ask_screen_dump;  // none when cancelled
  std::function<void()> show_picture_options;  // modeless: returns at once
  // Pictures to convert together; empty when cancelled.
  std::function<std::vector<std::string>(const QString& folder)> ask_pictures_to_convert;
  // Several files dropped at once: whether to convert them all (or else open the first).
  std::function<std::optional<bool>(int count)> ask_convert_dropped;  // none: do nothing
  // The folder a batch goes into; empty when cancelled.
  std::function<std::string(int count, const QString& folder)> ask_batch_folder;
  // What a batch that had failures did, once it has ended.
  std::function<void(const QString& summary)> show_batch_summary;
  // Mode 7's caption, starting from the current one: empty for none; none when cancelled.
  std::function<std::optional<std::string>(const std::string& current)> ask_caption;
  // A viewing distance in picture heights, starting from the current one; none when cancelled.
  std::function<std::optional<double>(double current)> ask_viewing_distance;
};

class MainWindow : public QMainWindow, public ConversionView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 710;
  static constexpr int kClientHeight = 400;  // the menu bar included
  static constexpr int kSwatchImageSize = 24;
  // How long the pointer must rest during a strength drag before the preview follows it.
  static constexpr int kDragSettleMs = 120;
  // How long slow work runs before its progress shows, and how often the progress is read.
  static constexpr int kProgressDelayMs = 150;
  static constexpr int kProgressPollMs = 50;
  // The room a push button keeps on each side of its caption, and the smallest font the fixed
  // layout is fitted with.
  static constexpr int kButtonMargin = 4;
  static constexpr int kSmallestFontPixels = 8;
  // The room the status text keeps beside the menus, less where the window is narrower.
  static constexpr int kStatusWidth = 420;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  static constexpr const char* kTitle = "Zarbex 0.7";

  ConversionState& state() { return *state_; }
  WindowDialogs& dialogs() { return dialogs_; }
  ColourSwatch* swatch(int slot) const { return swatches_[slot]; }
  QAction* open_action() const { return open_action_; }
  QAction* convert_pictures_action() const { return convert_pictures_action_; }
  // Whether a batch of pictures is being converted.
  bool converting_batch() const { return batch_ != nullptr; }
  QAction* save_action() const { return save_action_; }
  QAction* save_disc_action() const { return save_disc_action_; }
  QAction* open_screen_action() const { return open_screen_action_; }
  QAction* exit_action() const { return exit_action_; }
  QAction* undo_action() const { return undo_action_; }
  QAction* redo_action() const { return redo_action_; }
  QAction* about_action() const { return about_action_; }
  QAction* picture_options_action() const { return picture_options_action_; }
  // None until the picture options are first shown.
  PictureDialog* picture_dialog() const { return picture_dialog_; }
  QAction* zoom_action() const { return zoom_action_; }
  QMenu* recent_menu() const { return recent_menu_; }
  // Settings beyond the fixed controls go here; the menu shows once it holds something.
  QMenu* options_menu() const { return options_menu_; }
  QAction* serpentine_action() const { return serpentine_action_; }
  QAction* best_palette_action() const { return best_palette_action_; }
  // Options, Mode 7: the codes its search may use (hold, separated, background changes).
  QMenu* teletext_menu() const { return teletext_menu_; }
  QAction* teletext_action(int option) const { return teletext_actions_[option]; }
  QAction* caption_action() const { return caption_action_; }
  QAction* caption_top_action() const { return caption_top_action_; }
  // How long slow work runs, from the action that started it, before its progress shows.
  void set_progress_delay_ms(int ms) { progress_delay_ms_ = ms; }
  // Slow work runs on other threads; until it is applied the state is busy.
  bool busy() const { return state_->busy(); }
  // The named viewing distances in table order, then Custom.
  const std::vector<QAction*>& distance_actions() const { return distance_actions_; }
  QAction* match_action(ColourMatch match) const {
    return match_actions_[match == ColourMatch::kClassic ? 0 : 1];
  }
  ZoomView* zoom_view() const { return zoom_view_; }

  // Opens a picture as File, Open does once a path is chosen (a dropped file, a recent one).
  // The picture is read on another thread; the window follows once it is taken.
  void OpenPath(const std::string& path, std::function<void(bool opened)> done = {});

  // Centres the window on a screen's free area, cutting it to fit there; a window cut smaller
  // than its controls scrolls them.
  void FitOnScreen(QRect available, QMargins frame);

  void ShowSourceImage(const RasterImage* image) override;
  void ShowPreviewImage(const RasterImage* image) override;
  void SetSourceCaption(const std::string& text) override;
  void ShowPaletteSwatches(const PaletteTable& palette, int mode) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateControls();
  void ConnectControls();
  void RestoreSettings();
  void CentreOnScreen();
  void Place(QRect available, QMargins frame);
  void PassSizeSteps();
  bool CaptionsFit() const;
  void FitFont();
  // The layout for the client area's size (main_window_layout.cpp): each control's place in
  // the default layout is noted once, and every later place is made from it.
  void RecordLayoutHomes();
  QSize HomeClient() const;  // the default client area
  void ApplyLayout();
  void FitSourceCaption();
  // Puts the picture options beside the window, where neither hides the pictures.
  void PlacePictureDialog();

  void Open();
  void OpenScreen();
  void ShowOpened(const QFileInfo& picture);
  void Save();
  void SaveDiscImage();
  void AutoPalette();
  void PickSlotColour(int slot);
  void StrengthMoved(int value);
  void FlushStrengthRemap();
  void WorkStarted(const std::shared_ptr<WorkToken>& token);
  void WorkFinished(const std::shared_ptr<WorkToken>& token);
  void ShowWorkProgress();
  // Lets the work that will show the current settings finish, the window answering meanwhile.
  void FinishWork();
  void ShowPictureOptions();
  void ShowZoomView();
  void UpdateZoomView();
  void UpdatePictureActions();
  // Mode 7 colours its screen with control codes: the palette's controls do not apply there,
  // and its own options apply nowhere else.
  bool PaletteApplies() const;
  void UpdatePaletteControls();
  // Checks the Mode 7 options as the settings have them.
  void ShowTeletextOptions(const TeletextOptions& options);
  void FillRecentMenu();
  void ShowStatus(const QString& text);
  // Undo and redo (main_window_history.cpp). The settings as they stand, the strength the
  // control's; a step for them when the user has changed them; and an earlier step brought
  // back into the controls and the state.
  ConversionSettings CurrentSettings() const;
  void NoteSettings();
  void Undo();
  void Redo();
  void ApplyHistoryStep(const ConversionSettings& settings);
  void UpdateUndoActions();
  void ShowSaveFailed(const std::string& chosen);
  QString SaveFolder() const;
  // Several pictures converted with the current settings into a chosen folder
  // (main_window_batch.cpp), on threads of their own, with a progress dialog and Cancel.
  void ConvertPicturesToFolder();
  void ConvertSeveral(const std::vector<std::string>& paths);
  void BatchEnded(const std::vector<BatchResult>& results);
  // Stops the batch under way and waits for every batch's threads: each finishes the picture
  // it is converting, writing no more.
  void EndBatches();

  WindowDialogs dialogs_;
  RememberedSettings remembered_;
  QAction* open_action_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* save_disc_action_ = nullptr;
  QAction* open_screen_action_ = nullptr;
  QAction* exit_action_ = nullptr;
  QAction* undo_action_ = nullptr;
  QAction* redo_action_ = nullptr;
  std::unique_ptr<SettingsHistory> history_;  // none until the settings are restored
  QAction* about_action_ = nullptr;
  QAction* picture_options_action_ = nullptr;
  PictureDialog* picture_dialog_ = nullptr;
  QAction* zoom_action_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QMenu* options_menu_ = nullptr;
  QAction* serpentine_action_ = nullptr;
  std::vector<QAction*> match_actions_;  // classic, perceptual
  // The named viewing distances in table order, then Custom.
  std::vector<QAction*> distance_actions_;
  void UseViewingDistance(double distance);
  void ShowViewingDistance(double distance);  // the ticks only
  QAction* best_palette_action_ = nullptr;
  QMenu* teletext_menu_ = nullptr;
  std::array<QAction*, 3> teletext_actions_{};  // hold, separated, background changes
  QAction* caption_action_ = nullptr;
  QAction* caption_top_action_ = nullptr;
  // The progress of the newest slow work, shown after the delay from the action that started
  // it, in a dialog that leaves the window free: a newer change supersedes the work.
  std::shared_ptr<WorkToken> watched_;
  QTimer* progress_delay_ = nullptr;
  QTimer* progress_poll_ = nullptr;
  QProgressDialog* progress_ = nullptr;
  int progress_delay_ms_ = kProgressDelayMs;
  QLabel* status_ = nullptr;
  PictureDisplay* source_image_ = nullptr;
  PictureDisplay* preview_image_ = nullptr;
  QGroupBox* source_frame_ = nullptr;
  QGroupBox* palette_frame_ = nullptr;
  QSlider* strength_ = nullptr;
  QComboBox* method_list_ = nullptr;
  QComboBox* mode_list_ = nullptr;
  QCheckBox* smooth_ = nullptr;
  QPushButton* auto_palette_ = nullptr;
  QPushButton* reset_palette_ = nullptr;
  QLabel* strength_value_ = nullptr;
  std::array<ColourSwatch*, PaletteTable::kSlots> swatches_{};
  QTimer* drag_settle_ = nullptr;
  bool strength_remap_pending_ = false;
  ZoomView* zoom_view_ = nullptr;
  QScrollArea* scroll_ = nullptr;  // only where the screen is too small for the window
  struct LaidOut {
    QWidget* control;
    QRect home;  // its place in the default layout
    int anchor;  // a LayoutAnchor
  };
  std::vector<LaidOut> laid_out_;
  QSize image_shown_{kViewWidth, kViewHeight};           // the size the two images are shown at
  QString source_caption_;                               // the source frame's caption, uncut
  // Where the picture options' frame was placed, until the window manager has framed it.
  std::optional<QPoint> dialog_frame_wanted_;
  bool placed_with_frame_ = false;
  QAction* convert_pictures_action_ = nullptr;
  // The batch under way, if any: its workers hold it too, so a cancelled batch can finish its
  // current pictures after the window has let it go.
  std::shared_ptr<BatchConversion> batch_;
  QProgressDialog* batch_progress_ = nullptr;
  std::vector<std::thread> batch_threads_;
  // Outlives the state, which gives it work.
  std::unique_ptr<WorkThread> work_thread_;
  // Created last: it holds this window as its view.
  std::unique_ptr<ConversionState> state_;
};

}  // namespace zarbex
