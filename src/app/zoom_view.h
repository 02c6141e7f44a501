// A resizable window that shows the converted screen in the machine's own display shape, zoomed,
// with a switch to the picture it was made from.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "imaging/raster_image.h"

class QAction;
class QScrollArea;

namespace zarbex {

class PictureDisplay;

class ZoomView : public QWidget {
  Q_OBJECT

 public:
  // Every mode fills the same display: a mode W pixels wide shows each pixel 640 / W units
  // across and 2 units down, so 256 rows become 512 units.
  static constexpr int kDisplayWidth = 640;
  static constexpr int kDisplayHeight = 512;
  static constexpr int kFit = 0;  // the zoom that follows the window's size

  // Opens at the largest whole zoom whose window fits in nine tenths of `available` (the
  // primary screen's free area when empty), or at Fit where not even 1x does.
  explicit ZoomView(QWidget* parent, QRect available = {});

  // That zoom, for a display area of `room`.
  static int OpeningZoom(QSize room);

  // The result and the working copy it was remapped from; none clears what they showed.
  void ShowScreen(const RasterImage* result, const RasterImage* picture);

  // 1, 2 or 3 display units per logical pixel, or kFit.
  void SetZoom(int zoom);
  int zoom() const { return zoom_; }
  void ShowPicture(bool picture);
  bool showing_picture() const { return showing_picture_; }

  PictureDisplay* display() const { return display_; }
  QAction* picture_action() const { return picture_action_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Redisplay();

  QScrollArea* scroll_ = nullptr;
  PictureDisplay* display_ = nullptr;
  QAction* picture_action_ = nullptr;
  QImage result_;
  QImage picture_;
  int zoom_ = 1;
  bool showing_picture_ = false;
};

}  // namespace zarbex
