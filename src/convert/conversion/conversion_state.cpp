// The conversion state: its operations, and the stages they rerun.
#include "convert/conversion/conversion_state.h"

#include <algorithm>
#include <cmath>

#include "convert/dither/auto_palette.h"
#include "convert/files/boot_disc.h"
#include "convert/machine/file_name.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_decoder.h"
#include "convert/search/best_palette.h"
#include "convert/search/remap_stage.h"
#include "imaging/load_picture.h"

namespace zarbex {

ConversionState::ConversionState(ConversionView& view) : view_(view) {}

void ConversionState::RunFrom(Stage first) {
  if (first <= Stage::kWorking) {
    if (!HasPicture()) {
      view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
      return;
    }
    DecodeForScaling();
    const bool with_view = first <= Stage::kView;
    ScaledPicture scaled = ScalePicture(*source(), settings_, with_view);
    if (with_view) {
      scaled_view_ = std::move(scaled.view);
      view_area_ = scaled.view_area;
    }
    scaled_working_ = std::move(scaled.working);
    working_area_ = scaled.working_area;
    border_shown_ = settings_.border_colour();
  }
  if (first <= Stage::kAdjust) {
    // Without a picture there is nothing to adjust, and the swatches do not depend on it.
    if (!HasPicture()) return;
    // A new working copy alone leaves the source view as it is.
    Adjust(first != Stage::kWorking);
  }
  RefreshPreview();
}

void ConversionState::Adjust(bool with_view) {
  const Adjustments& adjustments = settings_.adjustments;
  if (adjustments.normalize && !levels_ && HasPicture()) {
    levels_ = PictureLevels(*source(), settings_);
  }
  const Levels levels = levels_.value_or(Levels{});
  if (with_view) {
    source_view_ =
        scaled_view_ ? AdjustedCopy(*scaled_view_, view_area_, settings_, levels) : nullptr;
    view_.ShowSourceImage(source_view_.get());
  }
  working_ =
      scaled_working_ ? AdjustedCopy(*scaled_working_, working_area_, settings_, levels) : nullptr;
}

void ConversionState::RepaintBorder() {
  const Colour border = settings_.border_colour();
  if (border == border_shown_) return;
  border_shown_ = border;
  for (RasterImage* image : {scaled_working_.get(), working_.get()}) {
    if (image) FillOutside(*image, working_area_, border);
  }
  bool view_has_border = false;
  for (RasterImage* image : {scaled_view_.get(), source_view_.get()}) {
    if (image && !CoversImage(*image, view_area_)) {
      FillOutside(*image, view_area_, border);
      view_has_border = true;
    }
  }
  if (view_has_border) view_.ShowSourceImage(source_view_.get());
}

void ConversionState::RefreshPreview() { RemapAndShow(0.0); }

void ConversionState::RemapAndShow(double progress_from) {
  view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
  RepaintBorder();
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
  if (method == nullptr || method->kind != MethodKind::kOptimise || source() == nullptr) {
    remapped_ = RemapWorking(*working_, working_area_, settings_);
    return;
  }
  // The only method slow enough to need progress; a stop keeps the nearest screen so far.
  const std::optional<QualityReference> reference =
      ScoreReference(*source(), settings_);
  remapped_ = RemapWorking(
      *working_, working_area_, settings_,
      [this, from](double fraction) { return view_.ShowProgress(from + (1 - from) * fraction); },
      reference ? &*reference : nullptr);
  view_.EndProgress();
}

bool ConversionState::OpenPicture(const std::string& path) {
  std::string why;
  std::optional<PictureFile> file = PictureFile::Read(path, {}, &why);
  SourcePicture picture = file ? LoadSource(*file, settings_, {}, &why) : SourcePicture{};
  if (!picture.image) {
    ReportError("Unable to load the picture file (" + path + ") in OpenPicture().", why);
    return false;
  }
  picture_file_ = std::move(file);
  TakeSource(std::move(picture), FileNamePart(path), path);
  return true;
}

void ConversionState::TakePicture(std::unique_ptr<RasterImage> picture, const std::string& name,
                                  const std::string& source_path) {
  if (!picture) return;
  const int width = picture->width();
  const int height = picture->height();
  picture_file_.reset();
  TakeSource({std::move(picture), width, height, 1}, name, source_path);
}

void ConversionState::TakeSource(SourcePicture picture, const std::string& name,
                                 const std::string& source_path) {
  full_ = {};
  reduced_ = {};
  levels_.reset();
  if (settings_.geometry.crop &&
      !CropProblem(*settings_.geometry.crop, picture.width, picture.height).empty()) {
    settings_.geometry.crop.reset();
  }
  picture_path_ = source_path;
  // A picture that came only in part says so where its size is shown.
  view_.SetSourceCaption("Source Image: " + name + " (" + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + " pixels" +
                         (picture.warning.empty() ? "" : ", incomplete") + ")");
  (picture.reduction > 1 ? reduced_ : full_) = std::move(picture);
  view_.ShowPreviewImage(nullptr);
  preview_.reset();
  RunFrom(Stage::kView);
}

const SourcePicture* ConversionState::Wanted() const {
  const SourcePicture& any = reduced_.image ? reduced_ : full_;
  // A file whose decoding needs too much memory to keep its picture whole is never loaded
  // less reduced than that.
  const int least = any.least_reduction;
  if (!settings_.smooth_scaling && least == 1) return full_.image ? &full_ : nullptr;
  const KeepSize keep =
      settings_.smooth_scaling ? SmoothKeep({any.width, any.height}, settings_) : KeepSize{};
  // Every load that reduces at all can halve, so whether a smooth load would reduce this
  // picture is known from its size alone.
  if (std::max(ReductionFor(any.width, any.height, keep, ReductionSteps::kWhole), least) == 1) {
    return full_.image ? &full_ : nullptr;
  }
  if (!reduced_.image) return nullptr;
  const int factor =
      std::max(ReductionFor(reduced_.width, reduced_.height, keep, reduced_.steps), least);
  return factor == reduced_.reduction ? &reduced_ : nullptr;
}

const SourcePicture* ConversionState::source() const {
  if (const SourcePicture* wanted = Wanted()) return wanted;
  // A picture from no file, or one whose decode at the wanted size failed: the one held.
  if (full_.image) return &full_;
  return reduced_.image ? &reduced_ : nullptr;
}

void ConversionState::DecodeForScaling() {
  if (!picture_file_ || Wanted() != nullptr) return;
  std::string why;
  SourcePicture picture = LoadSource(*picture_file_, settings_, {}, &why);
  if (!picture.image) {
    ReportError("Unable to load the picture file (" + picture_path_ + ") in DecodeForScaling().",
                why);
    return;
  }
  // Another reduction replaces the one held: a crop or a fill showing less of the picture
  // needs more of its pixels.
  (picture.reduction > 1 ? reduced_ : full_) = std::move(picture);
  levels_.reset();
}

void ConversionState::OpenScreenDump(const std::string& path, int mode) {
  TakePicture(LoadBBCScreen(path, mode, settings_.palette), FileNamePart(path), path);
}

void ConversionState::SelectMode(int mode) {
  if (mode == settings_.mode || FindScreenMode(mode) == nullptr) return;
  settings_.mode = mode;
  // A fitted picture's columns are whole columns of the mode's grid, which the view shows.
  RunFrom(settings_.geometry.fit == Fit::kFit ? Stage::kView : Stage::kWorking);
}

void ConversionState::SelectMethod(int method) {
  if (method == settings_.method || FindDitherMethod(method) == nullptr) return;
  settings_.method = method;
  RunFrom(Stage::kRemap);
}

void ConversionState::SetSmoothScaling(bool smooth) {
  settings_.smooth_scaling = smooth;
  // The levels are measured on the picture the scaling reads, which may now be the other size.
  levels_.reset();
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

void ConversionState::SetFit(Fit fit) {
  if (fit == settings_.geometry.fit) return;
  settings_.geometry.fit = fit;
  RunFrom(Stage::kView);
}

void ConversionState::SetBorderSlot(int slot) {
  if (slot == settings_.geometry.border || slot < 0 || slot >= PaletteTable::kSlots) return;
  settings_.geometry.border = slot;
  RunFrom(Stage::kRemap);
}

void ConversionState::SetDisplayAspect(DisplayAspect aspect) {
  if (aspect == settings_.geometry.display_aspect) return;
  settings_.geometry.display_aspect = aspect;
  RunFrom(Stage::kView);
}

void ConversionState::SetCrop(const std::optional<PixelRect>& crop) {
  if (crop == settings_.geometry.crop) return;
  if (crop && HasPicture()) {
    const PictureSize size = picture_size();
    const std::string problem = CropProblem(*crop, size.width, size.height);
    if (!problem.empty()) {
      ReportError("Unable to crop the picture in SetCrop().", problem);
      return;
    }
  }
  settings_.geometry.crop = crop;
  levels_.reset();
  RunFrom(Stage::kView);
}

void ConversionState::SetAdjustments(const Adjustments& adjustments) {
  Adjustments given = adjustments;
  for (int* value : {&given.brightness, &given.contrast, &given.saturation}) {
    *value = std::clamp(*value, kAdjustmentMin, kAdjustmentMax);
  }
  given.gamma = std::isfinite(given.gamma) ? std::clamp(given.gamma, kGammaMin, kGammaMax) : 1.0;
  if (given == settings_.adjustments) return;
  settings_.adjustments = given;
  RunFrom(Stage::kAdjust);
}

PictureSize ConversionState::picture_size() const {
  const SourcePicture* picture = source();
  if (picture == nullptr) return {};
  return {picture->width, picture->height};
}

void ConversionState::ResetPictureOptions() {
  if (settings_.geometry == Geometry{} && settings_.adjustments.neutral()) {
    return;
  }
  settings_.geometry = {};
  settings_.adjustments = {};
  levels_.reset();
  RunFrom(Stage::kView);
}

void ConversionState::ApplySettings(const ConversionSettings& settings) {
  if (FindScreenMode(settings.mode) == nullptr || FindDitherMethod(settings.method) == nullptr) {
    return;
  }
  ConversionSettings wanted = settings;
  if (wanted.geometry.crop && HasPicture()) {
    const PictureSize size = picture_size();
    if (!CropProblem(*wanted.geometry.crop, size.width, size.height).empty()) {
      wanted.geometry.crop.reset();
    }
  }
  if (wanted == settings_) return;
  Stage first = Stage::kRemap;
  if (wanted.adjustments != settings_.adjustments) first = Stage::kAdjust;
  if (wanted.mode != settings_.mode) {
    first = std::min(first, wanted.geometry.fit == Fit::kFit ? Stage::kView : Stage::kWorking);
  }
  if (wanted.geometry != settings_.geometry || wanted.smooth_scaling != settings_.smooth_scaling) {
    first = Stage::kView;
    levels_.reset();
  }
  settings_ = wanted;
  RunFrom(first);
}

void ConversionState::RunAutoPalette(AutoPaletteChoice choice) {
  if (!HasPicture()) return;
  if (source_view_) {
    AutoPaletteOfView(*source_view_, view_area_,
                      choice == AutoPaletteChoice::kFirstMethod ? 0 : 1, settings_);
  }
  RunFrom(Stage::kRemap);
}

void ConversionState::RunBestPalette() {
  if (source() == nullptr || !working_) return;
  settings_.strength = view_.CurrentStrength();
  const std::optional<QualityReference> reference =
      ScoreReference(*source(), settings_);
  if (!reference) {
    ReportError("Unable to perform image operations in RunBestPalette().");
    return;
  }
  const DitherMethodEntry* method = FindDitherMethod(settings_.method);
  // With the optimising method the search is the quick part; its refinement follows.
  const double share = method != nullptr && method->kind == MethodKind::kOptimise ? 0.3 : 1.0;
  const BestPalette best = FindBestPalette(
      *working_, working_area_, *reference, settings_,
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
  if (!HasPicture()) return;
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
