// The program's one window: its menus and controls call the conversion state, which it shows.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/conversion_state.h"
#include "app/conversion_view.h"
#include "app/screen_requester.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace zarbex {

class ColourSwatch;
class PictureDialog;

// The dialogs some operations run first. The window binds them to the real requesters and
// boxes; tests replace them so that nothing blocks.
struct WindowDialogs {
  std::function<std::string()> ask_open_path;          // empty when cancelled
  std::function<bool()> ask_first_auto_method;         // true for Yes
  std::function<std::optional<Colour>()> pick_colour;  // none when nothing was chosen
  SavePathRequester ask_save_path;                     // empty when cancelled
  SavePathRequester ask_disc_path;                     // empty when cancelled
  std::function<void()> show_about;
  std::function<std::optional<ScreenDumpChoice>()> ask_screen_dump;  // none when cancelled
  std::function<void()> show_picture_options;  // modeless: returns at once
};

class MainWindow : public QMainWindow, public ConversionView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 710;
  static constexpr int kClientHeight = 400;  // the menu bar included
  static constexpr int kSwatchImageSize = 24;
  // How long the pointer must rest during a strength drag before the preview follows it.
  static constexpr int kDragSettleMs = 120;
  // The room a push button keeps on each side of its caption, and the smallest font the fixed
  // layout is fitted with.
  static constexpr int kButtonMargin = 4;
  static constexpr int kSmallestFontPixels = 8;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  ConversionState& state() { return *state_; }
  WindowDialogs& dialogs() { return dialogs_; }
  ColourSwatch* swatch(int slot) const { return swatches_[slot]; }
  QAction* open_action() const { return open_action_; }
  QAction* save_action() const { return save_action_; }
  QAction* save_disc_action() const { return save_disc_action_; }
  QAction* open_screen_action() const { return open_screen_action_; }
  QAction* exit_action() const { return exit_action_; }
  QAction* about_action() const { return about_action_; }
  QAction* picture_options_action() const { return picture_options_action_; }
  // None until the picture options are first shown.
  PictureDialog* picture_dialog() const { return picture_dialog_; }

  void ShowSourceImage(const RasterImage* image) override;
  void ShowPreviewImage(const RasterImage* image) override;
  void SetSourceCaption(const std::string& text) override;
  void ShowPaletteSwatches(const PaletteTable& palette, int mode) override;
  int CurrentStrength() override;

 private:
  void CreateActions();
  void CreateControls();
  void ConnectControls();
  void CentreOnScreen();
  bool CaptionsFit() const;
  void FitFont();

  void Open();
  void Save();
  void SaveDiscImage();
  void AutoPalette();
  void PickSlotColour(int slot);
  void StrengthMoved(int value);
  void FlushStrengthRemap();
  void ShowPictureOptions();

  WindowDialogs dialogs_;
  QAction* open_action_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* save_disc_action_ = nullptr;
  QAction* open_screen_action_ = nullptr;
  QAction* exit_action_ = nullptr;
  QAction* about_action_ = nullptr;
  QAction* picture_options_action_ = nullptr;
  PictureDialog* picture_dialog_ = nullptr;
  QLabel* source_image_ = nullptr;
  QLabel* preview_image_ = nullptr;
  QGroupBox* source_frame_ = nullptr;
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
  // Created last: it holds this window as its view.
  std::unique_ptr<ConversionState> state_;
};

}  // namespace zarbex
