// Everything one run works on: the picture, the images made from it and the settings, with one
// operation per user action. Each operation changes the settings and reruns the conversion's
// stages from the first one the change touches.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "convert/conversion/conversion_view.h"
#include "convert/conversion/pipeline.h"
#include "convert/files/screen_file.h"
#include "convert/machine/screen_encoder.h"
#include "convert/machine/screen_mode.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/picture_file.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {

enum class AutoPaletteChoice { kFirstMethod, kSecondMethod };

class ConversionState {
 public:
  static constexpr int kViewWidth = zarbex::kViewWidth;
  static constexpr int kViewHeight = zarbex::kViewHeight;

  // Starts from the default settings, every mode's palette row reset; shows nothing.
  explicit ConversionState(ConversionView& view);

  bool HasPicture() const { return full_.image || reduced_.image; }

  // A picture that cannot be loaded is reported and leaves the state exactly as it was; the
  // result says whether the picture was loaded. The file's bytes are kept, and a large picture
  // is reduced while read for smooth scaling; the full-size picture is decoded from the kept
  // bytes once raw scaling needs it, and each size, once decoded, is kept until another
  // picture is opened.
  bool OpenPicture(const std::string& path);
  // Takes a picture that did not come from a picture file as the source picture, captioned
  // with name, as if it had been opened. None changes nothing. The file it was read from, if
  // any, is never saved over.
  void TakePicture(std::unique_ptr<RasterImage> picture, const std::string& name,
                   const std::string& source_path = {});
  // Reads a screen dump of the mode, with that mode's palette row in use, and takes its picture
  // as the source; the current mode stays, so the screen can be converted again. A dump that
  // cannot be read is reported and leaves the state as it was.
  void OpenScreenDump(const std::string& path, int mode);
  // A mode number (0, 1, 2, 4, 5 or 8) and a DitherMethod code; others are ignored.
  void SelectMode(int mode);
  void SelectMethod(int method);
  void SetSmoothScaling(bool smooth);
  void SetScanOrder(ScanOrder scan);
  void SetColourMatch(ColourMatch match);
  void SetPaletteSlot(int slot, Colour colour);
  // Where the picture lands on the grid. A crop that leaves the picture is reported and
  // changes nothing; one that leaves a picture opened later is dropped then.
  void SetFit(Fit fit);
  void SetBorderSlot(int slot);
  void SetDisplayAspect(DisplayAspect aspect);
  void SetCrop(const std::optional<PixelRect>& crop);
  // Values outside their ranges are taken as the nearest end.
  void SetAdjustments(const Adjustments& adjustments);
  // Every geometry and adjustment setting back to neutral.
  void ResetPictureOptions();
  // Takes a whole set of settings at once, as an undo brings an earlier one back, and reruns
  // the stages from the first one a changed setting touches; the remap still reads the
  // strength from the view. An unknown mode or method changes nothing; a crop that leaves the
  // picture is dropped.
  void ApplySettings(const ConversionSettings& settings);
  void RunAutoPalette(AutoPaletteChoice choice);
  // Tries every palette of the mode's size drawn from the eight colours with the current
  // method, strength, scan and matching, and keeps the one whose result looks nearest the
  // picture. Shows progress; a stopped search leaves the palette as it was.
  void RunBestPalette();
  void ResetCurrentPalette();
  // Saves the last remapped image; does nothing (asks nothing) when there is none. Neither
  // save replaces the file of the picture it was made from. Whether the screen and its
  // catalogue file were written.
  bool SaveScreen(const SavePathRequester& ask_path);
  // Saves the last remapped image as a boot disc, the same way; whether a disc was written.
  bool SaveDiscImage(const SavePathRequester& ask_path);
  // Remaps the working copy at the view's strength and shows the preview.
  void RefreshPreview();

  const ConversionSettings& settings() const { return settings_; }
  const PaletteTable& palette() const { return settings_.palette; }
  const ScreenMode& mode() const { return settings_.screen_mode(); }
  int method() const { return settings_.method; }
  bool smooth_scaling() const { return settings_.smooth_scaling; }

  // The file of the last picture opened, which the images were made from; empty before one.
  const std::string& picture_path() const { return picture_path_; }
  // The picture the scale stage reads under the current settings, and its kept pixels.
  const SourcePicture* source() const;
  const RasterImage* picture() const { return source() ? source()->image.get() : nullptr; }
  // The picture's own size, which crops are given in, whatever size its pixels are kept at;
  // zero without a picture.
  PictureSize picture_size() const;
  const RasterImage* source_view() const { return source_view_.get(); }
  const RasterImage* working() const { return working_.get(); }
  // The part of the source view and of the working copy that shows the picture.
  const PixelRect& view_area() const { return view_area_; }
  const PixelRect& working_area() const { return working_area_; }
  const RasterImage* remapped() const { return remapped_.get(); }
  const RasterImage* preview() const { return preview_.get(); }

 private:
  // Reruns the stages from `first` on. The stages that scale or adjust the picture need one:
  // without it nothing is rebuilt, but the swatches still follow the settings.
  void RunFrom(Stage first);
  // Takes a loaded picture as the source, captioned with its own size.
  void TakeSource(SourcePicture picture, const std::string& name, const std::string& source_path);
  // The picture held at the size the current settings read it at; none when it must be
  // decoded first.
  const SourcePicture* Wanted() const;
  // Decodes the picture from the kept file at the size the current settings need, when that
  // is not held yet; a failure is reported and the picture held is used instead.
  void DecodeForScaling();
  // The adjust stage: the source view (when `with_view`) and the working copy from their
  // scaled copies.
  void Adjust(bool with_view);
  // Repaints the border of the source view and working copy when a palette change has given
  // the border slot another colour.
  void RepaintBorder();
  // The files a save must not replace: the picture's own.
  std::span<const std::string> Sources() const;
  // RefreshPreview, the optimising method's progress shown over [progress_from, 1].
  void RemapAndShow(double progress_from);
  // The remap stage, the same way.
  void Remap(double progress_from);

  ConversionView& view_;
  ConversionSettings settings_;
  std::string picture_path_;
  std::optional<PictureFile> picture_file_;  // none for a picture that came from no file
  SourcePicture full_;                       // at its own size; what raw scaling samples
  SourcePicture reduced_;                    // reduced while read, for smooth scaling
  // The scale stage's images, kept so that an adjustment reruns only the stages after it.
  std::unique_ptr<RasterImage> scaled_view_;
  std::unique_ptr<RasterImage> scaled_working_;
  PixelRect view_area_;
  PixelRect working_area_;
  Colour border_shown_ = 0;  // the colour the border of the images was painted in
  // The picture's levels for normalising, measured at the first need after the picture, the
  // crop or the scaling changed.
  std::optional<Levels> levels_;
  std::unique_ptr<RasterImage> source_view_;
  std::unique_ptr<RasterImage> working_;
  std::unique_ptr<RasterImage> remapped_;
  std::unique_ptr<RasterImage> preview_;
};

}  // namespace zarbex
