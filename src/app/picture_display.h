// An image shown pixel-exact: each image pixel becomes a block of screen pixels, never a blend.
#pragma once

#include <QFrame>
#include <QImage>

namespace zarbex {

class PictureDisplay : public QFrame {
  Q_OBJECT

 public:
  explicit PictureDisplay(QWidget* parent);

  // Shows the image stretched to `shown` (in logical pixels) at the top left of the contents,
  // by nearest neighbour at any device pixel ratio. A null image clears the display.
  void SetImage(const QImage& image, QSize shown);
  void Clear();

  const QImage& image() const { return image_; }
  QSize shown_size() const { return shown_; }

  // The shown size plus the frame.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QSize shown_;
};

}  // namespace zarbex
