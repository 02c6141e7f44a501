// The palette selector popup.
#include "app/palette_selector.h"

#include <QFrame>
#include <QKeyEvent>
#include <algorithm>

#include "app/colour_swatch.h"
#include "convert/dither/colour_distance.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {

// Starts the keyboard on start_, the index of the fixed colour nearest to `current`; showEvent
// focuses that swatch, and highlighted() falls back to it.
PaletteSelector::PaletteSelector(QPoint top_left, QWidget* parent, Colour current)
    // A popup closes when the user clicks anywhere outside it, as menus do.
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), start_(NearestFixedColour(current)) {
  setWindowTitle("Palette Selector");
  setWindowModality(Qt::ApplicationModal);
  // The window is the client area plus the frame on every side: 239 + 2 * 2 = 243 wide and 29 + 2
  // * 2 = 33 high.
  setFixedSize(kWidth + 2 * kFrameWidth, kHeight + 2 * kFrameWidth);
  move(top_left);
  // Without a title bar the window draws its own raised frame around the client area.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
  // This runs after setFixedSize, so rect() is already the final size and the frame covers the
  // whole window.
  frame->setGeometry(rect());
  client_ = new QWidget(frame);
  client_->setObjectName("client");
  client_->setGeometry(kFrameWidth, kFrameWidth, kWidth, kHeight);
  // There is one swatch per entry of swatches_, laid out in a single row at a pitch of
  // kSwatchPitch: swatch i starts at x = 30 * i, so the eighth starts at 210.
  for (int i = 0; i < static_cast<int>(swatches_.size()); ++i) {
    auto* swatch = new ColourSwatch(kSwatchImageSize, FixedColours[i], client_);
    swatch->setObjectName(QString("selectorSwatch%1").arg(i));
    swatch->setToolTip(FixedColourNames[i]);
    swatch->move(i * kSwatchPitch, 0);
    // i is captured by value. The colour is recorded before accept(), so exec() returns Accepted
    // with chosen_ already set.
    connect(swatch, &ColourSwatch::clicked, this, [this, i] {
      chosen_ = FixedColours[i];
      accept();
    });
    swatches_[i] = swatch;
  }
}

int PaletteSelector::highlighted() const {
  // The focus may be on no swatch at all, for example before the popup is shown; the start swatch
  // then counts as highlighted.
  const auto at = std::find(swatches_.begin(), swatches_.end(), focusWidget());
  return at == swatches_.end() ? start_ : static_cast<int>(at - swatches_.begin());
}

void PaletteSelector::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus is set after the base show, once the swatch is visible and can take it.
  swatches_[start_]->setFocus(Qt::PopupFocusReason);
}

void PaletteSelector::keyPressEvent(QKeyEvent* event) {
  // Arrows move one swatch and stop at the ends: Left on swatch 0 stays on 0, and Right on swatch
  // 7 stays on 7.
  const int last = static_cast<int>(swatches_.size()) - 1;
  int next = -1;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: next = std::max(0, highlighted() - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: next = std::min(last, highlighted() + 1); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    // Every other key, Escape among them, goes to QDialog, whose Escape rejects the popup.
    default: QDialog::keyPressEvent(event); return;
  }
  swatches_[next]->setFocus(Qt::OtherFocusReason);
  event->accept();
}

std::optional<Colour> PickColour(QWidget* parent, Colour current, QPoint top_left) {
  PaletteSelector selector(top_left, parent, current);
  // Anything but Accepted means the popup was dismissed, whether by Escape or by a click outside.
  if (selector.exec() != QDialog::Accepted) return std::nullopt;
  return selector.chosen();
}

}  // namespace zarbex
