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

  // A frameless, application-modal window whose top-left corner is at the given screen
  // position; it is not moved to fit on the screen.
  PaletteSelector(QPoint top_left, QWidget* parent);

  // The colour clicked, or none while nothing has been clicked or after the selector was
  // dismissed (Escape).
  std::optional<Colour> chosen() const { return chosen_; }
  QWidget* client() const { return client_; }
  ColourSwatch* swatch(int index) const { return swatches_[index]; }

 private:
  QWidget* client_ = nullptr;
  std::array<ColourSwatch*, 8> swatches_{};
  std::optional<Colour> chosen_;
};

// Runs the selector at the mouse pointer until a colour is clicked; none when it was dismissed.
std::optional<Colour> PickColour(QWidget* parent);

}  // namespace zarbex
