// A swatch: a square of one colour inside a sunken edge that can report clicks and keys.
#pragma once

#include <QColor>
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

  // While clear, the mouse and the keyboard produce nothing on the swatch, and it shows no
  // colour: an unclickable swatch is a slot the mode does not have.
  bool clickable() const { return clickable_; }
  void SetClickable(bool clickable);

  // A swatch that only shows a colour, such as the slot another control names: it never takes
  // the focus or a click. Its clickable flag then says only whether it shows its colour or the
  // hatching of a slot not in use.
  void SetDisplayOnly();

  // The colour of the focus ring on a colour: black or white, whichever stands out more.
  static QColor RingColour(const QColor& on);

 signals:
  // A left or right click, or a double click of either, released over the swatch; or Return,
  // Enter or Space while it has the focus.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool Arm(QMouseEvent* event);

  Colour colour_;
  bool clickable_ = true;
  bool display_only_ = false;
  bool armed_ = false;
};

}  // namespace zarbex
