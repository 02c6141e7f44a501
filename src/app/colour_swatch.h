// A swatch: a square of one colour inside a sunken edge that can report mouse clicks.
#pragma once

#include <QFrame>

#include "imaging/colour.h"

namespace zarbex {

class ColourSwatch : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kEdge = 2;

  // The control is the image size plus the edge on every side.
  ColourSwatch(int image_size, Colour colour, QWidget* parent);

  Colour colour() const { return colour_; }
  void SetColour(Colour colour);

  // While clear, the mouse produces nothing on the swatch.
  bool clickable() const { return clickable_; }
  void SetClickable(bool clickable);

 signals:
  // A left or right click, or a double click of either, released over the swatch.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Arm(QMouseEvent* event);

  Colour colour_;
  bool clickable_ = true;
  bool armed_ = false;
};

}  // namespace zarbex
