// Everything one run works on: the picture, the images made from it, the palette and the
// settings, with one operation per user action and the refresh pipeline they end in.
#pragma once

#include <memory>
#include <string>

#include "app/conversion_view.h"
#include "convert/screen_encoder.h"
#include "convert/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

enum class AutoPaletteChoice { kFirstMethod, kSecondMethod };

class ConversionState {
 public:
  static constexpr int kViewWidth = 320;
  static constexpr int kViewHeight = 256;

  // Resets the palette rows of mode numbers 0 to 8; shows nothing.
  explicit ConversionState(ConversionView& view);

  bool HasPicture() const { return picture_ != nullptr; }

  // A picture that cannot be loaded is reported and leaves the state exactly as it was.
  void OpenPicture(const std::string& path);
  // Positions in the mode list (0..5) and the method list (0..3).
  void SelectMode(int position);
  void SelectMethod(int position);
  void SetSmoothScaling(bool smooth);
  void SetPaletteSlot(int slot, Colour colour);
  void RunAutoPalette(AutoPaletteChoice choice);
  void ResetCurrentPalette();
  // Saves the last remapped image; does nothing (asks nothing) when there is none.
  void SaveScreen(const SavePathRequester& ask_path);
  // Saves the last remapped image as a boot disc, the same way; whether a disc was written.
  bool SaveDiscImage(const SavePathRequester& ask_path);
  void RefreshPreview();

  const PaletteTable& palette() const { return palette_; }
  const RasterImage* picture() const { return picture_.get(); }
  const RasterImage* source_view() const { return source_view_.get(); }
  const RasterImage* working() const { return working_.get(); }
  const RasterImage* remapped() const { return remapped_.get(); }
  const RasterImage* preview() const { return preview_.get(); }
  int mode_index() const { return mode_index_; }
  const ScreenMode& mode() const { return *mode_; }
  int method() const { return method_; }
  bool smooth_scaling() const { return smooth_scaling_; }

 private:
  int Scaling() const { return smooth_scaling_ ? Smooth : Raw; }
  // Rebuilds the source view from the picture and shows it, and the working copy.
  void RebuildSourceViewAndWorking();
  // Rebuilds the working copy from the picture at the mode's width.
  void RebuildWorking();

  ConversionView& view_;
  PaletteTable palette_;
  std::unique_ptr<RasterImage> picture_;
  std::unique_ptr<RasterImage> source_view_;
  std::unique_ptr<RasterImage> working_;
  std::unique_ptr<RasterImage> remapped_;
  std::unique_ptr<RasterImage> preview_;
  int mode_index_ = kInitialModePosition;
  const ScreenMode* mode_ = &ModeTable[kInitialModePosition];
  int method_ = 0;
  bool smooth_scaling_ = true;
};

}  // namespace zarbex
