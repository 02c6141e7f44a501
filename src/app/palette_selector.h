// The popup that offers the machine's eight fixed colours for one palette slot.
#pragma once

#include <QDialog>
#include <array>
#include <optional>

#include "imaging/colour.h"

namespace zarbex {

class ColourSwatch;

class PaletteSelector : public QDialog {
  Q_OBJECT

 public:
  // The client area inside a raised two-pixel frame.
  static constexpr int kWidth = 239;
  static constexpr int kHeight = 29;
  static constexpr int kFrameWidth = 2;
  static constexpr int kSwatchImageSize = 25;
  static constexpr int kSwatchPitch = 30;

  // A frameless, application-modal popup whose top-left corner is at the given screen
  // position; it is not moved to fit on the screen. The keyboard starts on the fixed colour
  // nearest to `current`.
  PaletteSelector(QPoint top_left, QWidget* parent, Colour current = 0);

  // The colour clicked, or none while nothing has been clicked or after the selector was
  // dismissed (Escape, or a click outside it).
  std::optional<Colour> chosen() const { return chosen_; }
  QWidget* client() const { return client_; }
  ColourSwatch* swatch(int index) const { return swatches_[index]; }
  // The swatch the keyboard is on.
  int highlighted() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* client_ = nullptr;
  std::array<ColourSwatch*, 8> swatches_{};
  std::optional<Colour> chosen_;
  int start_ = 0;
};

// Runs the selector with its corner at `top_left` until a colour is clicked or chosen with the
// keyboard; none when it was dismissed.
std::optional<Colour> PickColour(QWidget* parent, Colour current, QPoint top_left);

}  // namespace zarbex
