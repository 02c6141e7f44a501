// The conversion state: its operations, and the stages they rerun.
#include "app/conversion_state.h"

#include "convert/auto_palette.h"
#include "convert/best_palette.h"
#include "convert/boot_disc.h"
#include "convert/file_name.h"
#include "convert/report_error.h"
#include "convert/screen_decoder.h"
#include "imaging/load_picture.h"

namespace zarbex {

ConversionState::ConversionState(ConversionView& view) : view_(view) {}

void ConversionState::RunFrom(Stage first) {
  if (first <= Stage::kWorking) {
    if (!picture_) {
      view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
      return;
    }
    const bool with_view = first <= Stage::kView;
    ScaledPicture scaled = ScalePicture(*picture_, settings_, with_view);
    if (with_view) {
      view_.ShowSourceImage(scaled.view.get());
      source_view_ = std::move(scaled.view);
    }
    working_ = std::move(scaled.working);
  }
  RefreshPreview();
}

void ConversionState::RefreshPreview() { RemapAndShow(0.0); }

void ConversionState::RemapAndShow(double progress_from) {
  view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
  if (!working_) {
    // Only a failed copy leaves a picture without a working copy: the last result belongs to
    // other settings and must not be saved as if it were this one.
    remapped_.reset();
    return;
  }
  settings_.strength = view_.CurrentStrength();
  Remap(progress_from);
  if (!remapped_) return;  // the preview keeps what it shows
  auto preview = PreviewOf(*remapped_, settings_);
  if (!preview) return;
  view_.ShowPreviewImage(preview.get());
  preview_ = std::move(preview);
}

void ConversionState::Remap(double from) {
  const DitherMethodEntry* method = FindDitherMethod(settings_.method);
  if (method == nullptr || method->kind != MethodKind::kOptimise || !picture_) {
    remapped_ = RemapWorking(*working_, settings_);
    return;
  }
  // The only method slow enough to need progress; a stop keeps the nearest screen so far.
  const QualityReference reference = ScoreReference(*picture_, settings_);
  remapped_ = RemapWorking(
      *working_, settings_,
      [this, from](double fraction) { return view_.ShowProgress(from + (1 - from) * fraction); },
      &reference);
  view_.EndProgress();
}

bool ConversionState::OpenPicture(const std::string& path) {
  std::string why;
  auto picture = LoadPicture(path, {}, &why);
  if (!picture) {
    ReportError("Unable to load the picture file (" + path + ") in OpenPicture().", why);
    return false;
  }
  TakePicture(std::move(picture), FileNamePart(path), path);
  return true;
}

void ConversionState::TakePicture(std::unique_ptr<RasterImage> picture, const std::string& name,
                                  const std::string& source_path) {
  if (!picture) return;
  picture_ = std::move(picture);
  picture_path_ = source_path;
  view_.SetSourceCaption("Source Image: " + name + " (" + std::to_string(picture_->width()) +
                         " x " + std::to_string(picture_->height()) + " pixels)");
  view_.ShowPreviewImage(nullptr);
  preview_.reset();
  RunFrom(Stage::kView);
}

void ConversionState::OpenScreenDump(const std::string& path, int mode) {
  TakePicture(LoadBBCScreen(path, mode, settings_.palette), FileNamePart(path), path);
}

void ConversionState::SelectMode(int mode) {
  if (mode == settings_.mode || FindScreenMode(mode) == nullptr) return;
  settings_.mode = mode;
  RunFrom(Stage::kWorking);
}

void ConversionState::SelectMethod(int method) {
  if (method == settings_.method || FindDitherMethod(method) == nullptr) return;
  settings_.method = method;
  RunFrom(Stage::kRemap);
}

void ConversionState::SetSmoothScaling(bool smooth) {
  settings_.smooth_scaling = smooth;
  RunFrom(Stage::kView);
}

void ConversionState::SetScanOrder(ScanOrder scan) {
  if (scan == settings_.scan) return;
  settings_.scan = scan;
  RunFrom(Stage::kRemap);
}

void ConversionState::SetColourMatch(ColourMatch match) {
  if (match == settings_.match) return;
  settings_.match = match;
  RunFrom(Stage::kRemap);
}

void ConversionState::SetPaletteSlot(int slot, Colour colour) {
  if (slot < 0 || slot >= PaletteTable::kSlots) return;
  settings_.palette.Set(settings_.mode, slot, colour);
  RunFrom(Stage::kRemap);
}

void ConversionState::RunAutoPalette(AutoPaletteChoice choice) {
  if (!picture_) return;
  if (source_view_) {
    AutoPalette(*source_view_, settings_.mode,
                choice == AutoPaletteChoice::kFirstMethod ? 0 : 1, settings_.palette,
                settings_.distance());
  }
  RunFrom(Stage::kRemap);
}

void ConversionState::RunBestPalette() {
  if (!picture_ || !working_) return;
  settings_.strength = view_.CurrentStrength();
  const DitherMethodEntry* method = FindDitherMethod(settings_.method);
  // With the optimising method the search is the quick part; its refinement follows.
  const double share = method != nullptr && method->kind == MethodKind::kOptimise ? 0.3 : 1.0;
  const BestPalette best = FindBestPalette(
      *working_, ScoreReference(*picture_, settings_), settings_,
      [this, share](double fraction) { return view_.ShowProgress(share * fraction); });
  if (!best.found) {
    view_.EndProgress();
    return;
  }
  UsePalette(settings_, best.colours);
  if (share == 1.0) view_.EndProgress();
  RemapAndShow(share);
}

void ConversionState::ResetCurrentPalette() {
  if (!picture_) return;
  ResetPalette(settings_.palette, settings_.mode);
  RunFrom(Stage::kRemap);
}

bool ConversionState::SaveScreen(const SavePathRequester& ask_path) {
  return SaveBBCScreen(remapped_.get(), settings_.mode, settings_.palette, ask_path, Sources());
}

bool ConversionState::SaveDiscImage(const SavePathRequester& ask_path) {
  return SaveBootDisc(remapped_.get(), settings_.mode, settings_.palette, ask_path, Sources());
}

std::span<const std::string> ConversionState::Sources() const {
  if (picture_path_.empty()) return {};
  return {&picture_path_, 1};
}

}  // namespace zarbex
