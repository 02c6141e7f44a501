// The picture options dialog: every control calls one state operation, which reruns only the
// stages after it, so the preview follows the controls live.
#include "app/picture_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/colour_swatch.h"
#include "app/picture_display.h"
#include "convert/conversion/pipeline.h"

namespace zarbex {
namespace {

// This is the side of the border swatch.
constexpr int kSwatchSize = 16;
// The captions follow the crop field order x, y, width, height, the same order the highs and
// values arrays use in Sync.
const char* const kCropCaptions[] = {"X:", "Y:", "Width:", "Height:"};

}  // namespace

// All the controls are filled before any signal is connected, so adding items and setting ranges
// here never calls into the state. The final Sync then shows the state's settings.
PictureDialog::PictureDialog(ConversionState& state, QWidget* parent,
                             PictureDisplay* source_display)
    : QDialog(parent), state_(state), source_display_(source_display) {
  setObjectName("pictureDialog");
  setWindowTitle("Picture Options");
  auto* layout = new QVBoxLayout(this);

  auto* placement = new QGroupBox("Placement", this);
  auto* placement_form = new QFormLayout(placement);
  fit_ = new QComboBox(placement);
  fit_->setObjectName("fit");
  // Each item carries its Fit as data. Sync finds items with findData and the slot reads them with
  // itemData, so the order of the list need not match the enum.
  for (const FitEntry& fit : FitTable) fit_->addItem(fit.label, static_cast<int>(fit.fit));
  placement_form->addRow("Shape:", fit_);

  auto* border_row = new QHBoxLayout;
  border_ = new QSpinBox(placement);
  border_->setObjectName("borderSlot");
  // The range keeps the value a valid palette slot, from 0 to kSlots - 1.
  border_->setRange(0, PaletteTable::kSlots - 1);
  border_->setToolTip("The palette slot whose colour fills the border a fit leaves");
  border_swatch_ = new ColourSwatch(kSwatchSize, 0, placement);
  border_swatch_->SetDisplayOnly();
  border_row->addWidget(border_);
  border_row->addWidget(border_swatch_);
  border_row->addStretch();
  placement_form->addRow("Border slot:", border_row);

  aspect_ = new QComboBox(placement);
  aspect_->setObjectName("displayAspect");
  for (const DisplayAspectEntry& aspect : DisplayAspectTable) {
    aspect_->addItem(aspect.label, static_cast<int>(aspect.aspect));
  }
  placement_form->addRow("Screen shape:", aspect_);

  crop_ = new QCheckBox("Crop the picture to:", placement);
  crop_->setObjectName("crop");
  placement_form->addRow(crop_);
  auto* crop_row = new QHBoxLayout;
  // Four fields are created in the x, y, width, height order that crop_fields_ keeps.
  for (int k = 0; k < 4; ++k) {
    auto* field = new QSpinBox(placement);
    field->setObjectName(QString("crop%1").arg(k));
    // Typing applies on Enter or on leaving the field, not at every digit.
    field->setKeyboardTracking(false);
    crop_row->addWidget(new QLabel(kCropCaptions[k], placement));
    crop_row->addWidget(field);
    crop_fields_[k] = field;
  }
  placement_form->addRow(crop_row);
  layout->addWidget(placement);

  auto* tuning = new QGroupBox("Adjustments", this);
  auto* tuning_form = new QFormLayout(tuning);
  brightness_ =
      AddSlider("brightness", "Brightness:", kAdjustmentMin, kAdjustmentMax, tuning, tuning_form);
  contrast_ =
      AddSlider("contrast", "Contrast:", kAdjustmentMin, kAdjustmentMax, tuning, tuning_form);
  saturation_ = AddSlider("saturation", "Saturation:", kAdjustmentMin, kAdjustmentMax, tuning,
                          tuning_form);
  gamma_ = new QSlider(Qt::Horizontal, tuning);
  gamma_->setObjectName("gamma");
  // The range is symmetric. GammaAt turns a position into a gamma, so position 0 is gamma 1.
  gamma_->setRange(-kGammaSteps, kGammaSteps);
  gamma_value_ = new QLabel(tuning);
  gamma_value_->setObjectName("gammaValue");
  // The label is reserved the width of the widest reading, so the slider does not shift as the
  // text changes.
  gamma_value_->setMinimumWidth(gamma_value_->fontMetrics().horizontalAdvance("0.00  "));
  auto* gamma_row = new QHBoxLayout;
  gamma_row->addWidget(gamma_);
  gamma_row->addWidget(gamma_value_);
  tuning_form->addRow("Gamma:", gamma_row);
  normalize_ = new QCheckBox("Normalize: stretch the levels to black and white", tuning);
  normalize_->setObjectName("normalize");
  tuning_form->addRow(normalize_);
  layout->addWidget(tuning);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Reset button has its own role, so it does not reach rejected and does not close the
  // dialog.
  reset_ = buttons->addButton("Reset to Neutral", QDialogButtonBox::ResetRole);
  reset_->setObjectName("resetPicture");
  // Return in a field applies what was typed there. A dialog otherwise passes it on to its
  // first button, which would put every option back to neutral.
  for (QPushButton* button : buttons->findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(reset_, &QPushButton::clicked, this, &PictureDialog::ResetToNeutral);
  // The syncing_ check stops Sync's own setCurrentIndex from writing back into the state and
  // emitting Changed.
  connect(fit_, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (syncing_) return;
    state_.SetFit(static_cast<Fit>(fit_->itemData(position).toInt()));
    emit Changed();
  });
  connect(border_, &QSpinBox::valueChanged, this, [this](int slot) {
    if (syncing_) return;
    state_.SetBorderSlot(slot);
    emit Changed();
  });
  connect(aspect_, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (syncing_) return;
    state_.SetDisplayAspect(static_cast<DisplayAspect>(aspect_->itemData(position).toInt()));
    emit Changed();
  });
  // Both the check box and every field go through ApplyCrop, which reads all four fields together.
  connect(crop_, &QCheckBox::toggled, this, &PictureDialog::ApplyCrop);
  for (QSpinBox* field : crop_fields_) {
    connect(field, &QSpinBox::valueChanged, this, &PictureDialog::ApplyCrop);
  }
  // Every step of a drag applies at once: the source view follows it, and a slow remap still
  // running is superseded by the next step's.
  for (QSlider* slider : {brightness_, contrast_, saturation_, gamma_}) {
    // This flag tells ApplyAdjustments whether to take the gamma from the slider.
    const bool gamma = slider == gamma_;
    connect(slider, &QSlider::valueChanged, this, [this, slider, gamma] {
      ApplyAdjustments(gamma);
      // A change made with the keys or the page area, where the slider is not held down, emits
      // Changed at once. Changes during a drag wait for the release.
      if (!slider->isSliderDown() && !syncing_) emit Changed();
    });
    // A drag is one step to undo, noted when it ends.
    connect(slider, &QSlider::sliderReleased, this, [this] { emit Changed(); });
  }
  connect(normalize_, &QCheckBox::toggled, this, [this] {
    if (syncing_) return;
    ApplyAdjustments(false);
    emit Changed();
  });
  // The filter and the rubber band exist only when a display is given. The band is a child of the
  // display, so its geometry uses the display's coordinates, as band_start_ does.
  if (source_display_) {
    source_display_->installEventFilter(this);
    drag_band_ = new QRubberBand(QRubberBand::Rectangle, source_display_);
  }
  Sync();
}

// Clips the rectangle to the view's picture area, then maps each edge linearly into the source
// region. For example, with the area at x 10 and width 200 and the source at x 0 and width 400,
// view x 60 maps to picture x 100.
std::optional<PixelRect> PictureDialog::PictureUnder(QRect view_rect) const {
  if (!state_.picture()) return std::nullopt;
  const PictureSize picture = state_.picture_size();
  const PixelRect& shown = state_.view_area();
  view_rect = view_rect.intersected(QRect(shown.x, shown.y, shown.width, shown.height));
  // A click gives a one-pixel rectangle, so anything under two view pixels either way crops
  // nothing.
  if (view_rect.width() < 2 || view_rect.height() < 2) return std::nullopt;
  // The view's picture area shows the placement's source region, spread evenly.
  const PictureRegion source = PlaceOnGrids(picture, state_.settings()).working.source;
  const auto across = [&](int x) { return source.x + (x - shown.x) * source.width / shown.width; };
  const auto down = [&](int y) { return source.y + (y - shown.y) * source.height / shown.height; };
  const int left = std::clamp(static_cast<int>(std::floor(across(view_rect.left()))), 0,
                              picture.width - 1);
  const int top = std::clamp(static_cast<int>(std::floor(down(view_rect.top()))), 0,
                             picture.height - 1);
  // QRect's right() is inclusive, hence + 1. The clamp keeps the result at least one pixel wide
  // and inside the picture.
  const int right = std::clamp(static_cast<int>(std::ceil(across(view_rect.right() + 1))),
                               left + 1, picture.width);
  const int bottom = std::clamp(static_cast<int>(std::ceil(down(view_rect.bottom() + 1))),
                                top + 1, picture.height);
  return PixelRect{left, top, right - left, bottom - top};
}

QPoint PictureDialog::ViewPixelAt(QPointF at) const {
  // The view is shown at the top left inside the display's edge, each of its pixels a block.
  const QSize shown = source_display_->shown_size();
  const QPointF inside = at - source_display_->contentsRect().topLeft();
  // The point's offset is scaled by view pixels per shown pixel. If the display shows the view
  // twice as wide, 50 pixels in becomes view pixel 25. A zero size scales by 1.
  const double across = shown.width() > 0 ? static_cast<double>(kViewWidth) / shown.width() : 1;
  const double down = shown.height() > 0 ? static_cast<double>(kViewHeight) / shown.height() : 1;
  return {static_cast<int>(std::floor(inside.x() * across)),
          static_cast<int>(std::floor(inside.y() * down))};
}

bool PictureDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only events of the source display are handled, and only while the dialog is shown and a
  // picture is loaded; all others pass on.
  if (watched != source_display_ || !isVisible() || !state_.picture()) {
    return QDialog::eventFilter(watched, event);
  }
  const auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return QDialog::eventFilter(watched, event);
  const QPoint at = ViewPixelAt(mouse->position());
  // This uses the drag_start_ from the press and matters only at the release.
  const QRect dragged = QRect(drag_start_, at).normalized();
  const QPoint pointer = mouse->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) break;
      dragging_ = true;
      drag_start_ = at;
      band_start_ = pointer;
      drag_band_->setGeometry(QRect(pointer, QSize()));
      drag_band_->show();
      // Returning true consumes the event, so the display does not also act on it.
      return true;
    case QEvent::MouseMove:
      if (!dragging_) break;
      drag_band_->setGeometry(QRect(band_start_, pointer).normalized());
      return true;
    case QEvent::MouseButtonRelease:
      // A release of another button, or one with no press before it, passes on.
      if (!dragging_ || mouse->button() != Qt::LeftButton) break;
      dragging_ = false;
      drag_band_->hide();
      // A click without a drag crops nothing.
      if (const std::optional<PixelRect> crop = PictureUnder(dragged)) {
        state_.SetCrop(crop);
        // Sync shows the new crop in the check box and fields, and syncing_ keeps those updates
        // from applying the crop again.
        Sync();
        emit Changed();
      }
      return true;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

QSlider* PictureDialog::AddSlider(const char* name, const QString& caption, int low, int high,
                                  QWidget* parent, QFormLayout* form) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(low, high);
  slider->setMinimumWidth(200);
  auto* value = new QLabel(parent);
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance("-100  "));
  // The number label follows the slider from then on, and the line after it fills the label for
  // the starting value.
  connect(slider, &QSlider::valueChanged, value,
          [value](int position) { value->setNum(position); });
  value->setNum(slider->value());
  auto* row = new QHBoxLayout;
  row->addWidget(slider);
  row->addWidget(value);
  form->addRow(caption, row);
  return slider;
}

void PictureDialog::Sync() {
  // The previous flag is saved and restored rather than cleared, so a Sync nested inside another
  // leaves the outer one still syncing.
  const bool was_syncing = std::exchange(syncing_, true);
  const ConversionSettings& settings = state_.settings();
  const Geometry& geometry = settings.geometry;
  fit_->setCurrentIndex(fit_->findData(static_cast<int>(geometry.fit)));
  border_->setValue(geometry.border);
  // Only a fit leaves a border.
  border_->setEnabled(geometry.fit == Fit::kFit);
  border_swatch_->SetColour(settings.border_colour());
  border_swatch_->SetClickable(geometry.fit == Fit::kFit);
  aspect_->setCurrentIndex(aspect_->findData(static_cast<int>(geometry.display_aspect)));

  // The fields are bounded by the picture, so a crop typed into them never leaves it. Without
  // a crop they keep what was typed, until another size of picture comes.
  const bool picture = state_.picture() != nullptr;
  const int width = picture ? state_.picture_size().width : 1;
  const int height = picture ? state_.picture_size().height : 1;
  // cropped_size_ starts as (0, 0) and a size here is at least 1, so the first Sync always counts
  // as a new size.
  const bool new_size = cropped_size_ != std::pair(width, height);
  cropped_size_ = {width, height};
  // For a 320 x 256 picture, x runs 0 to 319, y 0 to 255, width 1 to 320 and height 1 to 256.
  // Without a picture every field is held at a 1 x 1 picture.
  const int highs[] = {width - 1, height - 1, width, height};
  for (int k = 0; k < 4; ++k) {
    // The range is set before the value, so the value is not clamped against the old range.
    crop_fields_[k]->setRange(k < 2 ? 0 : 1, highs[k]);
    crop_fields_[k]->setEnabled(picture);
  }
  if (geometry.crop || new_size) {
    const PixelRect crop = geometry.crop.value_or(PixelRect{0, 0, width, height});
    const int values[] = {crop.x, crop.y, crop.width, crop.height};
    for (int k = 0; k < 4; ++k) crop_fields_[k]->setValue(values[k]);
  }
  crop_->setEnabled(picture);
  crop_->setChecked(geometry.crop.has_value());

  const Adjustments& adjustments = settings.adjustments;
  brightness_->setValue(adjustments.brightness);
  contrast_->setValue(adjustments.contrast);
  saturation_->setValue(adjustments.saturation);
  gamma_->setValue(GammaPosition(adjustments.gamma));
  ShowGamma(adjustments.gamma);
  normalize_->setChecked(adjustments.normalize);
  syncing_ = was_syncing;
}

void PictureDialog::ApplyCrop() {
  if (syncing_) return;
  std::optional<PixelRect> crop;
  // An unchecked box or no picture sets no crop, which clears it.
  if (crop_->isChecked() && state_.picture()) {
    const PictureSize picture = state_.picture_size();
    PixelRect rect{crop_fields_[0]->value(), crop_fields_[1]->value(), crop_fields_[2]->value(),
                   crop_fields_[3]->value()};
    // A corner moved right or down takes the size in, rather than leaving the picture.
    rect.width = std::min(rect.width, picture.width - rect.x);
    rect.height = std::min(rect.height, picture.height - rect.y);
    crop = rect;
  }
  state_.SetCrop(crop);
  // Sync shows the clamped size back in the fields.
  Sync();
  emit Changed();
}

double PictureDialog::GammaAt(int position) {
  // The result is kGammaMax raised to position / kGammaSteps: 100 gives kGammaMax, -100 gives its
  // inverse, 0 gives 1 and 50 gives its square root.
  return std::pow(kGammaMax, static_cast<double>(position) / kGammaSteps);
}

int PictureDialog::GammaPosition(double gamma) {
  // This inverts GammaAt and rounds to the nearest step, so a gamma between steps shows at the
  // closest position. The gamma must be positive for the log.
  return static_cast<int>(std::lround(std::log(gamma) / std::log(kGammaMax) * kGammaSteps));
}

void PictureDialog::ShowGamma(double gamma) {
  gamma_value_->setText(QString::number(gamma, 'f', 2));
}

void PictureDialog::ApplyAdjustments(bool gamma_moved) {
  if (syncing_) return;
  // The gamma is taken from its slider only when that moved: a gamma the slider cannot show
  // exactly is kept while the other controls move.
  Adjustments adjustments = state_.settings().adjustments;
  adjustments.brightness = brightness_->value();
  adjustments.contrast = contrast_->value();
  adjustments.saturation = saturation_->value();
  if (gamma_moved) adjustments.gamma = GammaAt(gamma_->value());
  adjustments.normalize = normalize_->isChecked();
  // The label shows the gamma actually applied, even when it came from the state rather than the
  // slider.
  ShowGamma(adjustments.gamma);
  state_.SetAdjustments(adjustments);
}

void PictureDialog::ResetToNeutral() {
  state_.ResetPictureOptions();
  // Resetting the remembered size makes Sync treat the size as new, so the fields are refilled
  // with the whole picture.
  cropped_size_ = {};  // the crop fields go back to the whole picture too
  Sync();
  emit Changed();
}

}  // namespace zarbex
