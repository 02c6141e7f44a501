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
  const QSize device(qRound(shown_.width() * ratio), qRound(shown_.height() * ratio));
  const auto first = [ratio](int from) {
    return std::max(0, static_cast<int>(std::floor(from * ratio)));
  };
  const auto end = [ratio](int to, int limit) {
    return std::min(limit, static_cast<int>(std::ceil(to * ratio)));
  };
  const int left = first(exposed.left() - area.left());
  const int top = first(exposed.top() - area.top());
  const int right = end(exposed.right() + 1 - area.left(), device.width());
  const int bottom = end(exposed.bottom() + 1 - area.top(), device.height());
  if (left >= right || top >= bottom) return;
  QImage part(right - left, bottom - top, QImage::Format_RGB32);
  if (part.isNull()) return;
  const auto source = [](int d, int image_size, int device_size) {
    return static_cast<int>(static_cast<long long>(d) * image_size / device_size);
  };
  std::vector<int> columns(right - left);
  for (int x = left; x < right; ++x) {
    columns[x - left] = source(x, image_.width(), device.width());
  }
  for (int y = top; y < bottom; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(
        image_.constScanLine(source(y, image_.height(), device.height())));
    auto* to = reinterpret_cast<QRgb*>(part.scanLine(y - top));
    for (std::size_t i = 0; i < columns.size(); ++i) to[i] = from[columns[i]];
  }
  part.setDevicePixelRatio(ratio);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(area.left() + left / ratio, area.top() + top / ratio), part);
}

}  // namespace zarbex
