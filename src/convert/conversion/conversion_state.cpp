// The conversion state: its operations, and the stages they rerun.
#include "convert/conversion/conversion_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "convert/dither/auto_palette.h"
#include "convert/files/boot_disc.h"
#include "convert/machine/file_name.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_decoder.h"
#include "convert/search/best_palette.h"
#include "imaging/load_picture.h"

namespace zarbex {
namespace {

// The labels given to the work tokens of an open and of a remap.
constexpr const char* kOpening = "Opening the picture...";
constexpr const char* kWorking = "Working on the screen...";

// A picture read and decoded by an open's work.
struct OpenedPicture {
  std::optional<PictureFile> file;
  SourcePicture picture;
  std::string why;
  std::vector<MadeReport> reports;
};

// Only the searches map across. kNothing and both automatic palette choices give kNone, because
// RunFrom applies the automatic palette itself before the remap.
Search SearchFor(Choosing choosing) {
  switch (choosing) {
    case Choosing::kBestPalette: return Search::kBestPalette;
    case Choosing::kBestSettings: return Search::kBestSettings;
    case Choosing::kBestSettingsAndStrength: return Search::kBestSettingsAndStrength;
    default: return Search::kNone;
  }
}

}  // namespace

// With no runner given, the inline runner is used, so slow work runs at once on the calling
// thread. The score starts as NaN, meaning nothing has been scored yet.
ConversionState::ConversionState(ConversionView& view, const ConversionSettings& settings,
                                 WorkRunner* runner)
    : view_(view),
      runner_(runner ? *runner : inline_runner_),
      settings_(settings),
      score_(std::nan("")) {}

ConversionState::~ConversionState() {
  if (opening_) opening_->Cancel();
  Supersede();
}

// Clearing `remapping_` is what drops a result. The remap's finishing step compares its token with
// `remapping_` and returns when they differ.
void ConversionState::Supersede() {
  if (remapping_) remapping_->Cancel();
  remapping_.reset();
}

// The stages are ordered, so starting earlier runs every later stage too. For example, SelectMode
// with Fit::kFit starts at kView and rescales both images. Starting at kWorking rescales only the
// working copy and keeps the scaled view.
void ConversionState::RunFrom(Stage first, Choosing choosing) {
  if (first <= Stage::kWorking) {
    // Without a picture the remap is skipped as well; only the swatches follow the settings.
    if (!HasPicture()) {
      view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
      return;
    }
    // This must come before ScalePicture, since source() falls back to a picture of another
    // reduction when the wanted one is not decoded yet.
    DecodeForScaling();
    const bool with_view = first <= Stage::kView;
    ScaledPicture scaled = ScalePicture(*source(), settings_, with_view);
    if (with_view) {
      scaled_view_ = std::move(scaled.view);
      view_area_ = scaled.view_area;
    }
    scaled_working_ = std::move(scaled.working);
    working_area_ = scaled.working_area;
    // The scaled images were just filled with this border colour; RepaintBorder compares against
    // it.
    border_shown_ = settings_.border_colour();
  }
  if (first <= Stage::kAdjust) {
    // Without a picture there is nothing to adjust, and the swatches do not depend on it.
    if (!HasPicture()) return;
    // A new working copy alone leaves the source view as it is.
    Adjust(first != Stage::kWorking);
  }
  // The automatic palette reads the adjusted source view, so it runs after the adjust stage. It
  // changes the palette in `settings_`, which the remap below then uses.
  if ((choosing == Choosing::kAutoPaletteFirst || choosing == Choosing::kAutoPaletteSecond) &&
      source_view_) {
    AutoPaletteOfView(*source_view_, view_area_, choosing == Choosing::kAutoPaletteFirst ? 0 : 1,
                      settings_);
  }
  RemapAndShow(SearchFor(choosing));
}

// The levels are measured once and kept until a picture, crop or scaling change resets them. When
// normalising is off, default levels are used.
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
  // Replacing the pointer leaves a running remap with the working copy it already shares.
  working_ =
      scaled_working_ ? AdjustedCopy(*scaled_working_, working_area_, settings_, levels) : nullptr;
}

// When the border slot's colour is unchanged this returns at once, so palette edits to other slots
// repaint nothing.
void ConversionState::RepaintBorder() {
  const Colour border = settings_.border_colour();
  if (border == border_shown_) return;
  border_shown_ = border;
  // The scaled copy is painted too, so a later adjust stage keeps the new border.
  if (scaled_working_) FillOutside(*scaled_working_, working_area_, border);
  // A remap still running reads the working copy: it keeps the one it has.
  if (working_ && working_.use_count() > 1) working_ = CloneImage(*working_);
  if (working_) FillOutside(*working_, working_area_, border);
  bool view_has_border = false;
  // A view image is painted only when the view area leaves a margin around the picture, and it is
  // shown again only then.
  for (RasterImage* image : {scaled_view_.get(), source_view_.get()}) {
    if (image && !CoversImage(*image, view_area_)) {
      FillOutside(*image, view_area_, border);
      view_has_border = true;
    }
  }
  if (view_has_border) view_.ShowSourceImage(source_view_.get());
}

void ConversionState::RefreshPreview() { RemapAndShow(); }

// With no search, the swatches and border follow the settings now. A search updates them in
// ApplyRemap, once it has chosen.
void ConversionState::RemapAndShow(Search search) {
  // A search shows the swatches once it has chosen.
  if (search == Search::kNone) {
    view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
    RepaintBorder();
  }
  Supersede();
  if (!working_) {
    // Only a failed copy leaves a picture without a working copy: the last result belongs to
    // other settings and must not be saved as if it were this one.
    remapped_.reset();
    return;
  }
  // The work gets its own copies of the inputs and settings, so it never reads the state's members
  // while they change.
  auto work = std::make_shared<RemapWork>();
  work->working = working_;
  work->area = working_area_;
  work->picture = SharedSource();
  work->settings = settings_;
  work->search = search;
  work->score = scoring_;
  work->threads = search_threads_;
  if (search == Search::kBestPalette) work->routine = "RunBestPalette";
  auto token = std::make_shared<WorkToken>(kWorking);
  // The quick path never stores its token in `remapping_`, so busy() stays false throughout.
  if (search == Search::kNone && !settings_.slow()) {
    // Quick enough to show at once.
    ApplyRemap(search, RunRemapWork(*work, *token));
    return;
  }
  remapping_ = token;
  auto result = std::make_shared<RemapResult>();
  // The result is shared between the worker and the finishing step. Only the finishing step
  // touches the state through `this`.
  runner_.Run(
      token, [work, token, result] { *result = RunRemapWork(*work, *token); },
      [this, search, token, result] {
        // A newer change has superseded it.
        if (remapping_ != token) return;
        remapping_.reset();
        ApplyRemap(search, std::move(*result));
      });
}

// Reports are replayed even for a stopped search, before the early return.
void ConversionState::ApplyRemap(Search search, RemapResult result) {
  ReportAgain(result.reports);
  if (!result.done) return;  // a stopped search: nothing changes
  if (search != Search::kNone) {
    // Only what the search chose: anything else may have been set since it started.
    const ConversionSettings& chosen = result.settings;
    // What each search copies: kBestPalette takes only the palette; kBestSettings also takes
    // method, scan and match; kBestSettingsAndStrength also takes the strength.
    if (search == Search::kBestSettings || search == Search::kBestSettingsAndStrength) {
      settings_.method = chosen.method;
      settings_.scan = chosen.scan;
      settings_.match = chosen.match;
    }
    if (search == Search::kBestSettingsAndStrength) settings_.strength = chosen.strength;
    // The chosen row is cut to the mode's colour count; for example, a four-colour mode keeps only
    // the row's first four entries.
    const int colours = chosen.screen_mode().colours;
    const PaletteTable::Row& row = chosen.palette_row();
    UsePalette(settings_, std::vector<Colour>(row.begin(), row.begin() + colours));
    view_.ShowPaletteSwatches(settings_.palette, settings_.mode);
    RepaintBorder();
  }
  remapped_ = std::move(result.remapped);
  // The settings the result was made with, not `settings_`, so a save writes the mode and palette
  // that match the image.
  remapped_with_ = result.settings;
  score_ = result.score;
  if (!remapped_ || !result.preview) return;  // the preview keeps what it shows
  preview_ = std::move(result.preview);
  view_.ShowPreviewImage(preview_.get());
}

// The file is read on the runner with a copy of the settings, so changes made meanwhile do not
// touch the load.
void ConversionState::OpenPicture(const std::string& path,
                                  std::function<void(bool opened)> opened) {
  if (opening_) opening_->Cancel();
  auto token = std::make_shared<WorkToken>(kOpening);
  opening_ = token;
  auto loaded = std::make_shared<OpenedPicture>();
  runner_.Run(
      token,
      [path, settings = settings_, loaded] {
        // Reports raised while reading are caught here and moved into `loaded` for ReportAgain on
        // the applying side.
        ReportCapture capture;
        loaded->file = PictureFile::Read(path, {}, &loaded->why);
        // Decoding runs only after a successful read; `why` then holds whichever step failed.
        if (loaded->file) loaded->picture = LoadSource(*loaded->file, settings, {}, &loaded->why);
        loaded->reports = capture.Take();
      },
      [this, path, token, loaded, opened = std::move(opened)] {
        // A later open has replaced it.
        if (opening_ != token) return;
        opening_.reset();
        ReportAgain(loaded->reports);
        bool taken = false;
        // Cancellation is checked first, so a cancelled read that left no image is not reported as
        // a load failure.
        if (token->cancelled()) {
          // The user stopped it: nothing to report.
        } else if (!loaded->picture.image) {
          ReportError("Unable to load the picture file (" + path + ") in OpenPicture().",
                      loaded->why);
        } else {
          // The file is kept so DecodeForScaling can later decode it at another reduction.
          picture_file_ = std::move(loaded->file);
          TakeSource(std::move(loaded->picture), FileNamePart(path), path);
          taken = true;
        }
        // Called with false for cancelled and failed opens, with true once the picture is taken.
        if (opened) opened(taken);
      });
}

void ConversionState::TakePicture(std::unique_ptr<RasterImage> picture, const std::string& name,
                                  const std::string& source_path) {
  if (!picture) return;
  const int width = picture->width();
  const int height = picture->height();
  // Dropping the kept file means DecodeForScaling does nothing, and source() uses this picture as
  // held.
  picture_file_.reset();
  TakeSource({std::move(picture), width, height, 1}, name, source_path);
}

void ConversionState::TakeLoadedPicture(SourcePicture picture, const std::string& name,
                                        const std::string& source_path, Choosing choosing) {
  if (!picture.image) return;
  picture_file_.reset();
  TakeSource(std::move(picture), name, source_path, choosing);
}

void ConversionState::TakeSource(SourcePicture picture, const std::string& name,
                                 const std::string& source_path, Choosing choosing) {
  // An open still reading would replace this newer picture.
  if (opening_) opening_->Cancel();
  opening_.reset();
  full_.reset();
  reduced_.reset();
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
  (picture.reduction > 1 ? reduced_ : full_) =
      std::make_shared<SourcePicture>(std::move(picture));
  // The old preview belongs to the previous picture; RunFrom(kView) rebuilds every image from the
  // new one.
  view_.ShowPreviewImage(nullptr);
  preview_.reset();
  RunFrom(Stage::kView, choosing);
}

// Works out which reduction the scaling would read under the current settings, and returns that
// size only if it is held. For example, with smooth scaling, a reduction of 1 from ReductionFor
// and a least reduction of 2 give a factor of 2. Then only a held `reduced_` of reduction 2 is
// returned.
const SourcePicture* ConversionState::Wanted() const {
  if (!HasPicture()) return nullptr;
  // Either held picture serves here, since width and height are the picture's own size, whatever
  // reduction its pixels are kept at.
  const SourcePicture& any = reduced_ ? *reduced_ : *full_;
  // A file whose decoding needs too much memory to keep its picture whole is never loaded
  // less reduced than that.
  const int least = any.least_reduction;
  if (!settings_.smooth_scaling && least == 1) return full_.get();
  const KeepSize keep =
      settings_.smooth_scaling ? SmoothKeep({any.width, any.height}, settings_) : KeepSize{};
  // Every load that reduces at all can halve, so whether a smooth load would reduce this
  // picture is known from its size alone.
  if (std::max(ReductionFor(any.width, any.height, keep, ReductionSteps::kWhole), least) == 1) {
    // When only the reduced picture is held, this is null and the full size must be decoded first.
    return full_.get();
  }
  if (!reduced_) return nullptr;
  const int factor =
      std::max(ReductionFor(reduced_->width, reduced_->height, keep, reduced_->steps), least);
  return factor == reduced_->reduction ? reduced_.get() : nullptr;
}

const SourcePicture* ConversionState::source() const {
  if (const SourcePicture* wanted = Wanted()) return wanted;
  // A picture from no file, or one whose decode at the wanted size failed: the one held.
  return full_ ? full_.get() : reduced_.get();
}

// Returns the owning pointer matching source(), so the remap work keeps that picture alive through
// a change of picture.
std::shared_ptr<const SourcePicture> ConversionState::SharedSource() const {
  const SourcePicture* picture = source();
  if (picture == nullptr) return nullptr;
  return picture == full_.get() ? full_ : reduced_;
}

void ConversionState::DecodeForScaling() {
  // Only a picture with a kept file can be decoded again, and only when the wanted size is
  // missing.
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
  (picture.reduction > 1 ? reduced_ : full_) =
      std::make_shared<SourcePicture>(std::move(picture));
  // The levels were measured on the other picture and are measured again at the next need.
  levels_.reset();
}

void ConversionState::OpenScreenDump(const std::string& path, int mode) {
  TakePicture(LoadBBCScreen(path, mode, settings_.palette), FileNamePart(path), path);
}

void ConversionState::SelectMode(int mode) {
  // The same mode or an unknown one changes nothing.
  if (mode == settings_.mode || FindScreenMode(mode) == nullptr) return;
  settings_.mode = mode;
  // A fitted picture's columns are whole columns of the mode's grid, which the view shows.
  RunFrom(settings_.geometry.fit == Fit::kFit ? Stage::kView : Stage::kWorking);
}

void ConversionState::SelectMethod(int method) {
  if (method == settings_.method || FindDitherMethod(method) == nullptr) return;
  settings_.method = method;
  // Checked against the current mode; in mode 7 a method change does not remap.
  if (HasPalette()) RunFrom(Stage::kRemap);
}

void ConversionState::SetStrength(int strength) {
  // For example, 150 becomes 100 and -5 becomes 0.
  strength = std::clamp(strength, 0, 100);
  if (strength == settings_.strength) return;
  settings_.strength = strength;
  // With method None the strength plays no part in the remap, nor in mode 7's search.
  if (settings_.method != kDitherNone && HasPalette()) RunFrom(Stage::kRemap);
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
  if (HasPalette()) RunFrom(Stage::kRemap);
}

void ConversionState::SetColourMatch(ColourMatch match) {
  if (match == settings_.match) return;
  settings_.match = match;
  if (HasPalette()) RunFrom(Stage::kRemap);
}

void ConversionState::SetTeletextOptions(const TeletextOptions& options) {
  if (options == settings_.teletext) return;
  settings_.teletext = options;
  if (mode().kind == ScreenKind::kTeletext) RunFrom(Stage::kRemap);
}

void ConversionState::SetViewingDistance(double distance) {
  // NaN or infinity is ignored rather than clamped.
  if (!std::isfinite(distance)) return;
  distance = std::clamp(distance, kMinViewingDistance, kMaxViewingDistance);
  if (distance == settings_.viewing_distance) return;
  settings_.viewing_distance = distance;
  // Only the slow searches' screens (the optimising method's, mode 7's) and the score depend
  // on it.
  if (settings_.slow() || scoring_) RunFrom(Stage::kRemap);
}

void ConversionState::SetPaletteSlot(int slot, Colour colour) {
  // Sets the slot in the current mode's palette row; RemapAndShow repaints the border if this slot
  // is the border's.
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
  // Out-of-range slots are ignored. The new border colour is painted by RepaintBorder during the
  // remap.
  if (slot == settings_.geometry.border || slot < 0 || slot >= PaletteTable::kSlots) return;
  settings_.geometry.border = slot;
  if (HasPalette()) RunFrom(Stage::kRemap);
}

void ConversionState::SetDisplayAspect(DisplayAspect aspect) {
  if (aspect == settings_.geometry.display_aspect) return;
  settings_.geometry.display_aspect = aspect;
  RunFrom(Stage::kView);
}

void ConversionState::SetCrop(const std::optional<PixelRect>& crop) {
  if (crop == settings_.geometry.crop) return;
  if (crop && HasPicture()) {
    // Crops are checked against the picture's own size, not the size its pixels are kept at.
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
  // Each value is clamped; a non-finite gamma, such as NaN, becomes 1.0.
  for (int* value : {&given.brightness, &given.contrast, &given.saturation}) {
    *value = std::clamp(*value, kAdjustmentMin, kAdjustmentMax);
  }
  given.gamma = std::isfinite(given.gamma) ? std::clamp(given.gamma, kGammaMin, kGammaMax) : 1.0;
  // Compared after clamping, so an out-of-range value that clamps to the current one reruns
  // nothing.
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
  // Already neutral: nothing to rerun.
  if (settings_.geometry == Geometry{} && settings_.adjustments.neutral()) {
    return;
  }
  settings_.geometry = {};
  settings_.adjustments = {};
  levels_.reset();
  RunFrom(Stage::kView);
}

void ConversionState::ApplySettings(const ConversionSettings& settings) {
  // An unknown mode or method rejects the whole set of settings.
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
  // When only the viewing distance differs, it is stored without a rerun unless a slow method or
  // scoring reads it.
  ConversionSettings same_but_distance = wanted;
  same_but_distance.viewing_distance = settings_.viewing_distance;
  if (same_but_distance == settings_ && !wanted.slow() && !scoring_) {
    settings_ = wanted;  // nothing shown depends on it
    return;
  }
  // The earliest stage any change touches wins. For example, an adjustment plus a mode change with
  // Fit::kFit starts at kView, and any geometry or scaling change always does.
  Stage first = Stage::kRemap;
  if (wanted.adjustments != settings_.adjustments) first = Stage::kAdjust;
  if (wanted.mode != settings_.mode) {
    first = std::min(first, wanted.geometry.fit == Fit::kFit ? Stage::kView : Stage::kWorking);
  }
  if (wanted.geometry != settings_.geometry || wanted.smooth_scaling != settings_.smooth_scaling) {
    first = Stage::kView;
    levels_.reset();
  }
  // Stored before RunFrom, since every stage reads `settings_`.
  settings_ = wanted;
  RunFrom(first);
}

bool ConversionState::HasPalette() const { return mode().kind == ScreenKind::kBitmap; }

void ConversionState::RunAutoPalette(AutoPaletteChoice choice) {
  if (!HasPicture() || !HasPalette()) return;
  RunFrom(Stage::kRemap, choice == AutoPaletteChoice::kFirstMethod ? Choosing::kAutoPaletteFirst
                                                                   : Choosing::kAutoPaletteSecond);
}

void ConversionState::RunBestPalette() {
  // The search needs a working copy to remap.
  if (source() == nullptr || !working_ || !HasPalette()) return;
  RemapAndShow(Search::kBestPalette);
}

void ConversionState::ResetCurrentPalette() {
  if (!HasPicture() || !HasPalette()) return;
  ResetPalette(settings_.palette, settings_.mode);
  RunFrom(Stage::kRemap);
}

bool ConversionState::SaveScreen(const SavePathRequester& ask_path) {
  // The mode and palette come from `remapped_with_`, which matches the image even while newer work
  // runs.
  return SaveBBCScreen(remapped_.get(), remapped_with_.mode, remapped_with_.palette, ask_path,
                       Sources());
}

bool ConversionState::SaveDiscImage(const SavePathRequester& ask_path) {
  return SaveBootDisc(remapped_.get(), remapped_with_.mode, remapped_with_.palette, ask_path,
                      Sources());
}

std::span<const std::string> ConversionState::Sources() const {
  // A one-element span over the member; it stays valid only while `picture_path_` is unchanged.
  if (picture_path_.empty()) return {};
  return {&picture_path_, 1};
}

}  // namespace zarbex
