// What a widget paints, in device pixels, as a screen of a given device pixel ratio shows it.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QWidget>

namespace zarbex {

// Rendered on a device of the ratio, then read back pixel for pixel; magenta shows wherever
// the widget painted nothing.
inline QImage Painted(QWidget* widget, qreal ratio) {
  QImage device((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_RGB32);
  device.setDevicePixelRatio(ratio);
  device.fill(Qt::magenta);
  widget->render(&device);
  device.setDevicePixelRatio(1);
  return device;
}

}  // namespace zarbex
