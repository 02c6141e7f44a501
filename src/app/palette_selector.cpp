// The palette selector popup.
#include "app/palette_selector.h"

#include <QCursor>

#include "app/colour_swatch.h"
#include "convert/screen_mode.h"

namespace zarbex {

PaletteSelector::PaletteSelector(QPoint top_left, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle("Palette Selector");
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kWidth, kHeight);
  move(top_left);
  for (int i = 0; i < static_cast<int>(swatches_.size()); ++i) {
    auto* swatch = new ColourSwatch(kSwatchImageSize, FixedColours[i], this);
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
