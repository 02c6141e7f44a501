// The conversion state: its operations, and the stages they rerun.
#include "app/conversion_state.h"

#include "convert/auto_palette.h"
#include "convert/boot_disc.h"
#include "convert/file_name.h"
#include "convert/report_error.h"
#include "convert/screen_decoder.h"
#include "imaging/load_picture.h"

namespace zarbex {

ConversionState::ConversionState(ConversionView& view) : view_(view) {}

// Stages are ordered so that starting earlier reruns every later stage. From kView the source view
// is rebuilt as well, from kWorking only the working copy, and from kRemap only the remap and
// preview, through RefreshPreview.
void ConversionState::RunFrom(Stage first) {
  if (first <= Stage::kWorking) {
    // With no picture there is nothing to scale or remap, so only the swatches follow the mode and
    // palette.
    if (!HasPicture()) {
      view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
      return;
    }
    // Makes sure source() holds the decode that the current scaling wants before it is sampled.
    DecodeForScaling();
    const bool with_view = first <= Stage::kView;
    ScaledPicture scaled = ScalePicture(*source(), settings_, with_view);
    if (with_view) {
      // The new view is shown before it replaces source_view_, so the previous view stays owned
      // until the display has the new one.
      view_.ShowSourceImage(scaled.view.get());
      source_view_ = std::move(scaled.view);
    }
    working_ = std::move(scaled.working);
  }
  RefreshPreview();
}

void ConversionState::RefreshPreview() {
  view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
  if (!working_) {
    // Only a failed copy leaves a picture without a working copy: the last result belongs to
    // other settings and must not be saved as if it were this one.
    remapped_.reset();
    return;
  }
  // The strength is read back from the view on every refresh, so slider moves need no setter here.
  settings_.strength = view_.CurrentStrength();
  // This is assigned even when the remap fails, so a failed remap leaves SaveScreen and
  // SaveDiscImage nothing to write.
  remapped_ = RemapWorking(*working_, settings_);
  if (!remapped_) return;  // the preview keeps what it shows
  auto preview = PreviewOf(*remapped_, settings_);
  if (!preview) return;
  view_.ShowPreviewImage(preview.get());
  preview_ = std::move(preview);
}

bool ConversionState::OpenPicture(const std::string& path) {
  std::string why;
  std::optional<PictureFile> file = PictureFile::Read(path, {}, &why);
  SourcePicture picture = file ? LoadSource(*file, settings_, {}, &why) : SourcePicture{};
  // A failed read and a failed decode both end here before any member changes.
  if (!picture.image) {
    ReportError("Unable to load the picture file (" + path + ") in OpenPicture().", why);
    return false;
  }
  // Kept so that DecodeForScaling can decode the file again at the other reduction when the
  // scaling changes.
  picture_file_ = std::move(file);
  TakeSource(std::move(picture), FileNamePart(path), path);
  return true;
}

void ConversionState::TakePicture(std::unique_ptr<RasterImage> picture, const std::string& name,
                                  const std::string& source_path) {
  // A null picture, such as an unreadable screen dump, leaves the state unchanged.
  if (!picture) return;
  const int width = picture->width();
  const int height = picture->height();
  // No file stands behind this picture, so DecodeForScaling returns at once and this single decode
  // at reduction 1 serves both scalings.
  picture_file_.reset();
  TakeSource({std::move(picture), width, height, 1}, name, source_path);
}

void ConversionState::TakeSource(SourcePicture picture, const std::string& name,
                                 const std::string& source_path) {
  // Both decodes are cleared, so source() can never fall back to the previous picture's other
  // decode.
  full_ = {};
  reduced_ = {};
  picture_path_ = source_path;
  view_.SetSourceCaption("Source Image: " + name + " (" + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + " pixels)");
  (picture.reduction > 1 ? reduced_ : full_) = std::move(picture);
  // The old preview is dropped first, so a failed remap leaves the preview empty rather than
  // showing the previous picture.
  view_.ShowPreviewImage(nullptr);
  preview_.reset();
  RunFrom(Stage::kView);
}

const SourcePicture* ConversionState::source() const {
  // Raw scaling without the full picture (its decode failed) samples the reduced one.
  const SourcePicture& wanted = settings_.smooth_scaling && reduced_.image ? reduced_ : full_;
  // For example, with raw scaling and only reduced_ held, wanted is full_, which has no image, so
  // reduced_ is returned. With neither decode held, the result is null.
  if (wanted.image) return &wanted;
  return reduced_.image ? &reduced_ : nullptr;
}

void ConversionState::DecodeForScaling() {
  if (!picture_file_) return;
  // Every load that reduces at all can halve, so whether a smooth load would reduce this
  // picture is known from its size alone.
  const bool held =
      settings_.smooth_scaling
          ? reduced_.image || (full_.image && ReductionFor(full_.width, full_.height, SmoothKeep(),
                                                           ReductionSteps::kWhole) == 1)
          : full_.image != nullptr;
  // Raw scaling needs the full decode. Smooth scaling needs reduced_, or a full_ that a smooth
  // load would not reduce anyway.
  if (held) return;
  std::string why;
  SourcePicture picture = LoadSource(*picture_file_, settings_, {}, &why);
  // A failed decode keeps whatever is already held, and source() falls back to it.
  if (!picture.image) {
    ReportError("Unable to load the picture file (" + picture_path_ + ") in SetSmoothScaling().",
                why);
    return;
  }
  (picture.reduction > 1 ? reduced_ : full_) = std::move(picture);
}

void ConversionState::OpenScreenDump(const std::string& path, int mode) {
  TakePicture(LoadBBCScreen(path, mode, settings_.palette), FileNamePart(path), path);
}

void ConversionState::SelectMode(int mode) {
  // An unknown mode number, or the current one, changes nothing and reruns nothing.
  if (mode == settings_.mode || FindScreenMode(mode) == nullptr) return;
  settings_.mode = mode;
  // The working copy depends on the mode, but the source view does not, so the view is kept.
  RunFrom(Stage::kWorking);
}

void ConversionState::SelectMethod(int method) {
  if (method == settings_.method || FindDitherMethod(method) == nullptr) return;
  settings_.method = method;
  RunFrom(Stage::kRemap);
}

void ConversionState::SetSmoothScaling(bool smooth) {
  // Unlike the other setters this reruns even when the value is unchanged, and it starts from
  // kView because the view itself is scaled the new way.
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
  if (!HasPicture()) return;
  // Without a source view the palette is left as it is, but the remap still reruns.
  if (source_view_) {
    AutoPalette(*source_view_, settings_.mode,
                choice == AutoPaletteChoice::kFirstMethod ? 0 : 1, settings_.palette,
                settings_.distance());
  }
  RunFrom(Stage::kRemap);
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
  // The span points at picture_path_ itself, so it is valid only while this state and its path
  // last.
  if (picture_path_.empty()) return {};
  return {&picture_path_, 1};
}

}  // namespace zarbex
