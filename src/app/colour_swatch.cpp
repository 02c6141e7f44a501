// The swatch control.
#include "app/colour_swatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace zarbex {

ColourSwatch::ColourSwatch(int image_size, Colour colour, QWidget* parent)
    : QFrame(parent), colour_(colour) {
  // WinPanel draws the two-pixel sunken edge of the platform's image controls.
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFixedSize(image_size + 2 * kEdge, image_size + 2 * kEdge);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void ColourSwatch::SetColour(Colour colour) {
  colour_ = colour;
  update();
}

void ColourSwatch::SetClickable(bool clickable) {
  clickable_ = clickable;
  if (!clickable) armed_ = false;
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(contentsRect(), QColor(RedOf(colour_), GreenOf(colour_), BlueOf(colour_)));
}

bool ColourSwatch::Arm(QMouseEvent* event) {
  const bool button = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
  if (!clickable_ || !button) {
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

}  // namespace zarbex
