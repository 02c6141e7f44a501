// The pixel-exact image display.
#include "app/picture_display.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zarbex {

PictureDisplay::PictureDisplay(QWidget* parent) : QFrame(parent) {}

void PictureDisplay::SetImage(const QImage& image, QSize shown) {
  image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
  shown_ = image_.isNull() ? QSize() : shown;
  updateGeometry();
  update();
}

void PictureDisplay::Clear() { SetImage(QImage(), QSize()); }

QSize PictureDisplay::sizeHint() const {
  const int edge = 2 * frameWidth();
  return shown_.isValid() ? shown_ + QSize(edge, edge) : QSize(edge, edge);
}

void PictureDisplay::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (image_.isNull() || shown_.isEmpty()) return;
  const QRect area(contentsRect().topLeft(), shown_);
  const QRect exposed = event->rect().intersected(area).intersected(contentsRect());
  if (exposed.isEmpty()) return;

  // Qt's own scaling rounds its steps, so at some sizes a pixel's block gains or loses a
  // column; and at some device pixel ratios it smooths. The exposed part is expanded here in
  // whole device pixels instead: device pixel d shows image pixel d * width / device width.
  const qreal ratio = devicePixelRatioF();
  const int device_width = qRound(shown_.width() * ratio);
  const int device_height = qRound(shown_.height() * ratio);
  const int left = std::max(0, static_cast<int>(std::floor((exposed.left() - area.left()) * ratio)));
  const int top = std::max(0, static_cast<int>(std::floor((exposed.top() - area.top()) * ratio)));
  const int right = std::min(device_width,
                             static_cast<int>(std::ceil((exposed.right() + 1 - area.left()) * ratio)));
  const int bottom = std::min(device_height,
                              static_cast<int>(std::ceil((exposed.bottom() + 1 - area.top()) * ratio)));
  if (left >= right || top >= bottom) return;
  QImage part(right - left, bottom - top, QImage::Format_RGB32);
  if (part.isNull()) return;
  std::vector<int> columns(right - left);
  for (int x = left; x < right; ++x) {
    columns[x - left] = static_cast<int>(static_cast<long long>(x) * image_.width() / device_width);
  }
  for (int y = top; y < bottom; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(
        image_.constScanLine(static_cast<int>(static_cast<long long>(y) * image_.height() / device_height)));
    auto* to = reinterpret_cast<QRgb*>(part.scanLine(y - top));
    for (std::size_t i = 0; i < columns.size(); ++i) to[i] = from[columns[i]];
  }
  part.setDevicePixelRatio(ratio);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(area.left() + left / ratio, area.top() + top / ratio), part);
}

}  // namespace zarbex
