// The palette selector popup.
#include "app/palette_selector.h"

#include <QCursor>
#include <QFrame>

#include "app/colour_swatch.h"
#include "convert/screen_mode.h"

namespace zarbex {

PaletteSelector::PaletteSelector(QPoint top_left, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle("Palette Selector");
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kWidth + 2 * kFrameWidth, kHeight + 2 * kFrameWidth);
  move(top_left);
  // Without a title bar the window draws its own raised frame around the client area.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
  frame->setGeometry(rect());
  client_ = new QWidget(frame);
  client_->setObjectName("client");
  client_->setGeometry(kFrameWidth, kFrameWidth, kWidth, kHeight);
  for (int i = 0; i < static_cast<int>(swatches_.size()); ++i) {
    auto* swatch = new ColourSwatch(kSwatchImageSize, FixedColours[i], client_);
    swatch->setObjectName(QString("selectorSwatch%1").arg(i));
    swatch->move(i * kSwatchPitch, 0);
    connect(swatch, &ColourSwatch::clicked, this, [this, i] {
      chosen_ = FixedColours[i];
      accept();
    });
    swatches_[i] = swatch;
  }
}

std::optional<Colour> PickColour(QWidget* parent) {
  PaletteSelector selector(QCursor::pos(), parent);
  if (selector.exec() != QDialog::Accepted) return std::nullopt;
  return selector.chosen();
}

}  // namespace zarbex
