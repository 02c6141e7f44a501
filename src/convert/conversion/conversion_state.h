// Everything one run works on: the picture, the images made from it and the settings, with one
// operation per user action. Each operation changes the settings and reruns the conversion's
// stages from the first one the change touches. The window drives it a change at a time; the
// command line gives it one settings value and one picture. Work that takes seconds (opening a
// picture, the optimising method, the searches) goes to the runner it was given, and each newer
// change cancels and supersedes the older work.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "convert/conversion/conversion_view.h"
#include "convert/conversion/pipeline.h"
#include "convert/conversion/remap_work.h"
#include "convert/conversion/work_runner.h"
#include "convert/files/screen_file.h"
#include "convert/machine/screen_encoder.h"
#include "convert/machine/screen_mode.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/picture_file.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {

enum class AutoPaletteChoice { kFirstMethod, kSecondMethod };

// What a picture taken in one go has chosen for it before its first remap.
enum class Choosing {
  kNothing,
  kAutoPaletteFirst,   // the palette by the automatic palette's first method
  kAutoPaletteSecond,  // by its second
  kBestPalette,        // by the score, as RunBestPalette
  kBestSettings,       // the method, scan, matching and palette by the score
  kBestSettingsAndStrength,  // those and the strength
};

class ConversionState {
 public:
  static constexpr int kViewWidth = zarbex::kViewWidth;
  static constexpr int kViewHeight = zarbex::kViewHeight;

  // Starts from the settings (by default every mode's palette row reset); shows nothing. Slow
  // work goes to the runner, which must outlive the state; none runs it at once, on the
  // calling thread.
  explicit ConversionState(ConversionView& view, const ConversionSettings& settings = {},
                           WorkRunner* runner = nullptr);
  // Cancels any work still running; its results are dropped.
  ~ConversionState();
  ConversionState(const ConversionState&) = delete;
  ConversionState& operator=(const ConversionState&) = delete;

  bool HasPicture() const { return full_ || reduced_; }
  // Whether work given to the runner has yet to be applied.
  bool busy() const { return opening_ || remapping_; }

  // A picture that cannot be loaded is reported and leaves the state exactly as it was; once
  // the file has been read, `opened` is told whether the picture was taken (a cancelled or
  // superseded open takes nothing). The file's bytes are kept, and a large picture is reduced
  // while read for smooth scaling; the full-size picture is decoded from the kept bytes once
  // raw scaling needs it, and each size, once decoded, is kept until another picture is opened.
  void OpenPicture(const std::string& path, std::function<void(bool opened)> opened = {});
  // Takes a picture that did not come from a picture file as the source picture, captioned
  // with name, as if it had been opened. None changes nothing. The file it was read from, if
  // any, is never saved over.
  void TakePicture(std::unique_ptr<RasterImage> picture, const std::string& name,
                   const std::string& source_path = {});
  // Takes a picture its caller has loaded (read in pieces, its file not kept) as OpenPicture
  // would, having the palette or the settings chosen as `choosing` says before the one remap.
  // A picture that is none changes nothing.
  void TakeLoadedPicture(SourcePicture picture, const std::string& name,
                         const std::string& source_path, Choosing choosing = Choosing::kNothing);
  // Reads a screen dump of the mode, with that mode's palette row in use, and takes its picture
  // as the source; the current mode stays, so the screen can be converted again. A dump that
  // cannot be read is reported and leaves the state as it was.
  void OpenScreenDump(const std::string& path, int mode);
  // A mode number (0, 1, 2, 4, 5, 8 or 7) and a DitherMethod code; others are ignored. The
  // method, strength, scan, colour matching and border slot are kept in mode 7 but play no part
  // in its search: a change of one does not search again.
  void SelectMode(int mode);
  void SelectMethod(int method);
  // The strength, 0 to 100 (outside: the nearest end); remaps only when the method uses it.
  void SetStrength(int strength);
  void SetSmoothScaling(bool smooth);
  void SetScanOrder(ScanOrder scan);
  void SetColourMatch(ColourMatch match);
  // The codes mode 7's search may use, and its caption; remaps only in mode 7.
  void SetTeletextOptions(const TeletextOptions& options);
  // In picture heights; only the searches by the score look at it.
  void SetViewingDistance(double distance);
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
  // Whether the current mode has a palette to choose: mode 7's colours come from its control
  // codes, and the palette operations below change nothing there.
  bool HasPalette() const;
  void RunAutoPalette(AutoPaletteChoice choice);
  // Tries every palette of the mode's size drawn from the eight colours with the current
  // method, strength, scan and matching, and keeps the one whose result looks nearest the
  // picture. It runs on the runner, its token following it; a stopped search leaves the palette
  // as it was.
  void RunBestPalette();
  void ResetCurrentPalette();
  // Saves the last remapped image, with the mode and palette it was made with; does nothing
  // (asks nothing) when there is none. While work runs, that image may be of earlier settings:
  // the window waits for the work first. Neither save replaces the file of the picture it was
  // made from. Whether the screen and its catalogue file were written.
  bool SaveScreen(const SavePathRequester& ask_path);
  // Saves the last remapped image as a boot disc, the same way; whether a disc was written.
  bool SaveDiscImage(const SavePathRequester& ask_path);
  // Remaps the working copy and shows the preview.
  void RefreshPreview();
  // Whether every result is scored against the picture, not only those of the searches and the
  // optimising method, which need the score anyway.
  void set_scoring(bool scoring) { scoring_ = scoring; }
  // The threads the searches share; 0 for one a processor. Any number gives the same results.
  void set_search_threads(int threads) { search_threads_ = threads; }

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
  // The mode the last result was made in, which work still running may not yet have caught up
  // with: how that result shows (a teletext result is a code image).
  const ScreenMode& remapped_mode() const { return remapped_with_.screen_mode(); }
  const RasterImage* preview() const { return preview_.get(); }
  // The score of the last result (lower looks nearer the picture); NaN when it was not scored.
  double score() const { return score_; }

 private:
  // Reruns the stages from `first` on. The stages that scale or adjust the picture need one:
  // without it nothing is rebuilt, but the swatches still follow the settings.
  void RunFrom(Stage first, Choosing choosing = Choosing::kNothing);
  // Takes a loaded picture as the source, captioned with its own size.
  void TakeSource(SourcePicture picture, const std::string& name, const std::string& source_path,
                  Choosing choosing = Choosing::kNothing);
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
  // The picture source() gives, shared with the work that scores against it.
  std::shared_ptr<const SourcePicture> SharedSource() const;
  // The remap stage and the preview, after the search asked for: at once when that is quick,
  // else on the runner. Supersedes any remap still running.
  void RemapAndShow(Search search = Search::kNone);
  // Stores and shows a remap's result, after what it reported.
  void ApplyRemap(Search search, RemapResult result);
  // Cancels the remap still running, whose result will then be dropped.
  void Supersede();

  ConversionView& view_;
  InlineRunner inline_runner_;
  WorkRunner& runner_;
  ConversionSettings settings_;
  bool scoring_ = false;
  int search_threads_ = 0;
  // The work given to the runner and not yet applied: an open, and the remap that shows the
  // current settings. Each is replaced, and the older one cancelled, by a newer one.
  std::shared_ptr<WorkToken> opening_;
  std::shared_ptr<WorkToken> remapping_;
  std::string picture_path_;
  std::optional<PictureFile> picture_file_;  // none for a picture that came from no file
  // Shared with the work that scores against them, so that they outlive a change of picture.
  std::shared_ptr<SourcePicture> full_;      // at its own size; what raw scaling samples
  std::shared_ptr<SourcePicture> reduced_;   // reduced while read, for smooth scaling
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
  // Shared with the remap that reads it; a new border colour is painted on a copy.
  std::shared_ptr<RasterImage> working_;
  std::unique_ptr<RasterImage> remapped_;
  ConversionSettings remapped_with_;  // the settings remapped_ was made with
  std::unique_ptr<RasterImage> preview_;
  double score_;
};

}  // namespace zarbex
