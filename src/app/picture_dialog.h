// The picture options: where the picture lands on the screen and how its colours are tuned,
// applied to the conversion state as each control changes.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <optional>
#include <utility>

#include "convert/conversion/conversion_state.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRubberBand;
class QSlider;
class QSpinBox;

namespace zarbex {

class ColourSwatch;
class PictureDisplay;

class PictureDialog : public QDialog {
  Q_OBJECT

 public:
  // The gamma slider runs from -kGammaSteps to kGammaSteps on a scale of powers: neutral in
  // the middle, the least and the most gamma (1/5 and 5) at the ends.
  static constexpr int kGammaSteps = 100;
  static_assert(kGammaMin * kGammaMax == 1.0);
  static double GammaAt(int position);
  static int GammaPosition(double gamma);

  // While the dialog is shown, a drag with the left button across `source_display` (the
  // window's source view, which may be none) crops the picture to what it covers.
  PictureDialog(ConversionState& state, QWidget* parent,
                PictureDisplay* source_display = nullptr);

  // Shows the state's settings, the picture's size and the border's colour in the controls
  // without applying anything back. Safe to call from inside a state operation.
  void Sync();

  QComboBox* fit_list() const { return fit_; }
  QSpinBox* border_slot() const { return border_; }
  ColourSwatch* border_swatch() const { return border_swatch_; }
  QComboBox* aspect_list() const { return aspect_; }
  QCheckBox* crop_box() const { return crop_; }
  QSpinBox* crop_field(int k) const { return crop_fields_[k]; }  // x, y, width, height
  QSlider* brightness() const { return brightness_; }
  QSlider* contrast() const { return contrast_; }
  QSlider* saturation() const { return saturation_; }
  QSlider* gamma() const { return gamma_; }
  QCheckBox* normalize() const { return normalize_; }
  QPushButton* reset_button() const { return reset_; }

 signals:
  // The user changed a setting through the dialog; a dragged slider counts once, at its release.
  void Changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSlider* AddSlider(const char* name, const QString& caption, int low, int high,
                     QWidget* parent, QFormLayout* form);
  void ApplyCrop();
  void ApplyAdjustments(bool gamma_moved);
  void ShowGamma(double gamma);
  void ResetToNeutral();
  // The part of the picture under a rectangle of the source view, in the picture's pixels.
  std::optional<PixelRect> PictureUnder(QRect view_rect) const;
  // The source view's pixel under a point of its display.
  QPoint ViewPixelAt(QPointF at) const;

  ConversionState& state_;
  QComboBox* fit_ = nullptr;
  QSpinBox* border_ = nullptr;
  ColourSwatch* border_swatch_ = nullptr;
  QComboBox* aspect_ = nullptr;
  QCheckBox* crop_ = nullptr;
  QSpinBox* crop_fields_[4] = {};
  QSlider* brightness_ = nullptr;
  QSlider* contrast_ = nullptr;
  QSlider* saturation_ = nullptr;
  QSlider* gamma_ = nullptr;
  QLabel* gamma_value_ = nullptr;
  QCheckBox* normalize_ = nullptr;
  QPushButton* reset_ = nullptr;
  PictureDisplay* source_display_ = nullptr;
  QRubberBand* drag_band_ = nullptr;
  QPoint drag_start_;  // in the view's pixels
  QPoint band_start_;  // in the display's
  bool dragging_ = false;
  bool syncing_ = false;  // controls set from the state apply nothing back
  std::pair<int, int> cropped_size_;  // the picture size the crop fields were set for
};

}  // namespace zarbex
