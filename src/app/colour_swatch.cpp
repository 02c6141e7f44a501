// The swatch control.
#include "app/colour_swatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace zarbex {

ColourSwatch::ColourSwatch(int image_size, Colour colour, QWidget* parent)
    : QFrame(parent), colour_(colour) {
  // WinPanel draws the two-pixel sunken edge of the platform's image controls.
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFixedSize(image_size + 2 * kEdge, image_size + 2 * kEdge);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void ColourSwatch::SetColour(Colour colour) {
  colour_ = colour;
  update();
}

void ColourSwatch::SetClickable(bool clickable) {
  if (clickable == clickable_) return;
  clickable_ = clickable;
  if (!clickable) armed_ = false;
  if (!clickable && hasFocus()) focusNextChild();
  setFocusPolicy(clickable && !display_only_ ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

void ColourSwatch::SetDisplayOnly() {
  display_only_ = true;
  armed_ = false;
  if (hasFocus()) focusNextChild();
  setFocusPolicy(Qt::NoFocus);
}

QColor ColourSwatch::RingColour(const QColor& on) {
  // Relative luminance as the web's contrast guidelines define it, and their contrast ratio:
  // the lightness of HSL calls pure yellow, green and cyan dark, which they are not.
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance =
      0.2126 * linear(on.red()) + 0.7152 * linear(on.green()) + 0.0722 * linear(on.blue());
  const double against_black = (luminance + 0.05) / 0.05;
  const double against_white = 1.05 / (luminance + 0.05);
  return against_black >= against_white ? QColor(Qt::black) : QColor(Qt::white);
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect inside = contentsRect();
  if (!clickable_) {
    // Hatched in the window's own greys, which no slot can hold: plainly not a colour.
    painter.fillRect(inside, palette().window());
    painter.fillRect(inside, QBrush(palette().color(QPalette::Mid), Qt::BDiagPattern));
    return;
  }
  const QColor colour(RedOf(colour_), GreenOf(colour_), BlueOf(colour_));
  painter.fillRect(inside, colour);
  if (hasFocus()) {
    painter.setPen(QPen(RingColour(colour), 1, Qt::DashLine));
    painter.drawRect(inside.adjusted(2, 2, -3, -3));
  }
}

bool ColourSwatch::Arm(QMouseEvent* event) {
  const bool button = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
  if (!clickable_ || display_only_ || !button) {
    event->ignore();
    return false;
  }
  armed_ = true;
  event->accept();
  return true;
}

void ColourSwatch::mousePressEvent(QMouseEvent* event) { Arm(event); }

void ColourSwatch::mouseDoubleClickEvent(QMouseEvent* event) { Arm(event); }

void ColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
  // Reporting on release means the button is up before a popup opens under the pointer.
  const bool was_armed = armed_;
  armed_ = false;
  if (!clickable_ || !was_armed) {
    event->ignore();
    return;
  }
  event->accept();
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void ColourSwatch::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (clickable_ && !display_only_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    event->accept();
    emit clicked();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace zarbex
