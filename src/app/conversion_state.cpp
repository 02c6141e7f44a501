// The conversion state and its refresh pipeline.
#include "app/conversion_state.h"

#include <algorithm>

#include "convert/auto_palette.h"
#include "convert/boot_disc.h"
#include "convert/dither_kernels.h"
#include "convert/file_name.h"
#include "convert/remap_image.h"
#include "convert/report_error.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"

namespace zarbex {

ConversionState::ConversionState(ConversionView& view) : view_(view) {
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette_, mode);
}

void ConversionState::RefreshPreview() {
  view_.ShowPaletteSwatches(palette_, mode_->number);
  if (!working_) {
    // Only a failed copy leaves a picture without a working copy: the last result belongs to
    // other settings and must not be saved as if it were this one.
    remapped_.reset();
    return;
  }
  const int strength = view_.CurrentStrength();
  remapped_ = RemapImage(*working_, mode_->number, method_, strength, palette_);
  if (!remapped_) return;  // the preview keeps what it shows
  auto preview = ScaledCopy(*remapped_, kViewWidth, kViewHeight, mode_->preview_scaling);
  if (!preview) return;
  view_.ShowPreviewImage(preview.get());
  preview_ = std::move(preview);
}

// Every mode's grid is as tall as the views, so the source view and the working copy can be
// scaled in one pass over the picture.
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(), [](const ScreenMode& mode) {
  return mode.height == ConversionState::kViewHeight;
}));

void ConversionState::RebuildSourceViewAndWorking() {
  // Scaled copies: the same pixels as copying the picture and scaling each copy.
  const int widths[] = {kViewWidth, mode_->width};
  auto copies = ScaledCopies(*picture_, widths, kViewHeight, Scaling());
  view_.ShowSourceImage(copies[0].get());
  source_view_ = std::move(copies[0]);
  working_ = std::move(copies[1]);
}

void ConversionState::RebuildWorking() {
  working_ = ScaledCopy(*picture_, mode_->width, mode_->height, Scaling());
}

void ConversionState::OpenPicture(const std::string& path) {
  auto picture = LoadPicture(path);
  if (!picture) {
    ReportError("Unable to load the picture file (" + path + ") in OpenPicture().");
    return;
  }
  picture_ = std::move(picture);
  view_.SetSourceCaption("Source Image: " + FileNamePart(path) + " (" +
                         std::to_string(picture_->width()) + " x " +
                         std::to_string(picture_->height()) + " pixels)");
  view_.ShowPreviewImage(nullptr);
  preview_.reset();
  RebuildSourceViewAndWorking();
  RefreshPreview();
}

void ConversionState::SelectMode(int position) {
  if (position == mode_index_) return;
  mode_index_ = position;
  if (position >= 0 && position < static_cast<int>(ModeTable.size())) {
    mode_ = &ModeTable[position];
  }
  if (!picture_) return;
  RebuildWorking();
  RefreshPreview();
}

void ConversionState::SelectMethod(int position) {
  const int previous = method_;
  if (position >= 0 && position < static_cast<int>(MethodTable.size())) {
    method_ = MethodTable[position].code;
  }
  if (method_ == previous) return;
  RefreshPreview();
}

void ConversionState::SetSmoothScaling(bool smooth) {
  smooth_scaling_ = smooth;
  if (!picture_) return;
  RebuildSourceViewAndWorking();
  RefreshPreview();
}

void ConversionState::SetPaletteSlot(int slot, Colour colour) {
  if (slot < 0 || slot >= PaletteTable::kSlots) return;
  palette_.Set(mode_->number, slot, colour);
  RefreshPreview();
}

void ConversionState::RunAutoPalette(AutoPaletteChoice choice) {
  if (!picture_) return;
  if (source_view_) {
    AutoPalette(*source_view_, mode_->number, choice == AutoPaletteChoice::kFirstMethod ? 0 : 1,
                palette_);
  }
  RefreshPreview();
}

void ConversionState::ResetCurrentPalette() {
  if (!picture_) return;
  ResetPalette(palette_, mode_->number);
  RefreshPreview();
}

void ConversionState::SaveScreen(const SavePathRequester& ask_path) {
  SaveBBCScreen(remapped_.get(), mode_->number, palette_, ask_path);
}

bool ConversionState::SaveDiscImage(const SavePathRequester& ask_path) {
  return SaveBootDisc(remapped_.get(), mode_->number, palette_, ask_path);
}

}  // namespace zarbex
