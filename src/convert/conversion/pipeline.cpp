// The stages of a conversion.
#include "convert/conversion/pipeline.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "convert/dither/auto_palette.h"
#include "convert/dither/remap_image.h"
#include "convert/machine/report_error.h"
#include "imaging/load_picture.h"

namespace zarbex {
namespace {

// Every grid row is two display lines, as the views' rows are, so the source view and the
// working copy can be scaled in one pass over the picture; a mode's columns are whole groups of
// the view's, or the other way round.
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(), [](const ScreenMode& mode) {
  // area_top must be even so that PlaceOnGrids' row offset, area_top / 2 view rows, is exact.
  return 2 * mode.grid_height == mode.area_lines && mode.area_top % 2 == 0;
}));
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(), [](const ScreenMode& mode) {
  // Lets PlaceOnGrids map grid columns to view columns by whole multiplication and division: with
  // a 640-column grid each view pixel is two columns, with a 160-column grid each column is two
  // view pixels.
  return mode.grid_width % kViewWidth == 0 || kViewWidth % mode.grid_width == 0;
}));
// With this, a mode covering every display line has exactly kViewHeight grid rows, which
// ScaleAny's fast path relies on when it scales both copies to kViewHeight.
static_assert(2 * kViewHeight == kDisplayLines);

// The stages read a picture in either form: held at its own size, or as loaded, perhaps
// reduced. Regions are always in the picture's own pixels; ScaledRegionCopies takes both.
PictureSize SizeOf(const RasterImage& picture) { return {picture.width(), picture.height()}; }
PictureSize SizeOf(const SourcePicture& picture) { return {picture.width, picture.height}; }
const RasterImage& KeptOf(const RasterImage& picture) { return picture; }
const RasterImage& KeptOf(const SourcePicture& picture) { return *picture.image; }
// A picture held at its own size counts as unreduced, so the region arithmetic is the same for
// both forms.
int ReductionOf(const RasterImage&) { return 1; }
int ReductionOf(const SourcePicture& picture) { return picture.reduction; }

// The whole kept pixels a region of the picture touches, inside the image.
PixelRect PixelsUnder(const PictureRegion& region, const RasterImage& image, int reduction) {
  // Region coordinates are divided by the reduction to land in kept pixels: a region at x 100 and
  // width 50 with reduction 4 spans 25 to 37.5, so left is 25 and right ceil(37.5) = 38.
  const double x = region.x / reduction;
  const double y = region.y / reduction;
  // Clamping keeps left and top inside the image and right and bottom at least one past them, so
  // the result is never empty, even for a zero-size region or one lying off the image.
  const int left = std::clamp(static_cast<int>(std::floor(x)), 0, image.width() - 1);
  const int top = std::clamp(static_cast<int>(std::floor(y)), 0, image.height() - 1);
  const int right = std::clamp(static_cast<int>(std::ceil(x + region.width / reduction)),
                               left + 1, image.width());
  const int bottom = std::clamp(static_cast<int>(std::ceil(y + region.height / reduction)),
                                top + 1, image.height());
  return {left, top, right - left, bottom - top};
}

// The part placed on a grid of its own size, the rest border; none when that cannot be made.
std::unique_ptr<RasterImage> OnGrid(std::unique_ptr<RasterImage> part, int width, int height,
                                    const PixelRect& area, Colour border) {
  // A part that already fills the grid is returned as it is, without a copy; a null part passes
  // through as null.
  if (!part || (area.width == width && area.height == height)) return part;
  auto grid = CreateBlankImage(width, height);
  if (!grid) return nullptr;
  // Only the pixels outside the area are filled with the border, then the part is pasted at the
  // area's corner.
  FillOutside(*grid, area, border);
  PasteImage(*grid, *part, area.x, area.y);
  return grid;
}

template <typename Picture>
ScaledPicture ScaleAny(const Picture& picture, const ConversionSettings& settings,
                       bool with_view) {
  const int scaling = settings.smooth_scaling ? Smooth : Raw;
  const ScreenMode& mode = settings.screen_mode();
  const int mode_width = mode.grid_width;
  const int mode_height = mode.grid_height;
  const PictureSize size = SizeOf(picture);
  // Fast path: neutral geometry and a mode covering the whole display mean both copies are the
  // whole picture at full size, so no placement is computed.
  if (settings.geometry.neutral() && mode.area_lines == kDisplayLines) {
    // The same pixels as copying the picture and scaling each copy.
    const PictureRegion whole{0, 0, static_cast<double>(size.width),
                              static_cast<double>(size.height)};
    const int view_and_mode[] = {kViewWidth, mode_width};
    const std::span<const int> widths =
        with_view ? std::span<const int>(view_and_mode) : std::span<const int>(&mode_width, 1);
    // ScaledRegionCopies returns one copy per width, in order, so copies[0] is the view when
    // with_view is set and the working copy otherwise.
    auto copies = ScaledRegionCopies(picture, whole, widths, kViewHeight, scaling);
    const PixelRect whole_view{0, 0, kViewWidth, kViewHeight};
    // kViewHeight equals the mode's grid_height here, by the static_asserts, since area_lines is
    // kDisplayLines.
    const PixelRect whole_grid{0, 0, mode_width, kViewHeight};
    if (!with_view) return {nullptr, std::move(copies[0]), whole_view, whole_grid};
    return {std::move(copies[0]), std::move(copies[1]), whole_view, whole_grid};
  }

  // Otherwise the placement gives the part of the picture shown, in its own pixels, and where it
  // lands on the grid; both copies are scaled to the area's height because view rows and grid rows
  // coincide.
  const GridPlacement placement = PlaceOnGrids(size, settings);
  const PixelRect& area = placement.working.area;
  const PictureRegion& source = placement.working.source;
  const Colour border = settings.border_colour();
  if (!with_view) {
    const int width = area.width;
    auto copies = ScaledRegionCopies(picture, source, std::span(&width, 1), area.height, scaling);
    return {nullptr, OnGrid(std::move(copies[0]), mode_width, mode_height, area, border),
            PixelRect{0, 0, kViewWidth, kViewHeight}, area};
  }
  // In this order copies[0] is the view and copies[1] the working copy; each is then bordered out
  // to its full size.
  const int widths[] = {placement.view_area.width, area.width};
  auto copies = ScaledRegionCopies(picture, source, widths, area.height, scaling);
  return {OnGrid(std::move(copies[0]), kViewWidth, kViewHeight, placement.view_area, border),
          OnGrid(std::move(copies[1]), mode_width, mode_height, area, border),
          placement.view_area, area};
}

template <typename Picture>
Levels LevelsOf(const Picture& picture, const ConversionSettings& settings) {
  const PictureSize size = SizeOf(picture);
  // Without a crop the whole picture is measured; the crop is in the picture's own pixels and
  // PixelsUnder maps it to kept pixels, so a reduced picture is measured over the same part.
  const PixelRect kept = settings.geometry.crop.value_or(PixelRect{0, 0, size.width, size.height});
  const PictureRegion region{static_cast<double>(kept.x), static_cast<double>(kept.y),
                             static_cast<double>(kept.width), static_cast<double>(kept.height)};
  return MeasureLevels(KeptOf(picture),
                       PixelsUnder(region, KeptOf(picture), ReductionOf(picture)));
}

template <typename Picture>
void AdjustAny(ScaledPicture& scaled, const Picture& picture,
               const ConversionSettings& settings) {
  const Adjustments& adjustments = settings.adjustments;
  if (adjustments.neutral()) return;
  // Levels are measured only when normalising; otherwise default Levels are passed.
  const Levels levels = adjustments.normalize ? LevelsOf(picture, settings) : Levels{};
  // Only the picture areas are adjusted, so the border keeps its colour; a copy that was not made
  // is skipped.
  if (scaled.view) AdjustImage(*scaled.view, scaled.view_area, adjustments, levels);
  if (scaled.working) AdjustImage(*scaled.working, scaled.working_area, adjustments, levels);
}

template <typename Picture>
std::unique_ptr<RasterImage> PlacedAny(const Picture& picture, const ConversionSettings& settings,
                                       int width, int height) {
  // Over the lines of the display the mode's screen covers; mode 7 leaves the display's black
  // below.
  const ScreenMode& mode = settings.screen_mode();
  // The mode's display lines are scaled to the requested height by integer arithmetic; for a
  // height of 1024 both top and lines are twice the mode's values.
  const int top = height * mode.area_top / kDisplayLines;
  const int lines = height * mode.area_lines / kDisplayLines;
  const PictureSize size = SizeOf(picture);
  // Column step 1: this grid is not shown in the view, so its placement need not fall on whole
  // view pixels.
  const Placement placement = PlacePicture(size.width, size.height, settings.geometry, width,
                                           lines, 1, mode.area_lines);
  const PixelRect& area = placement.area;
  // Smooth whatever the settings say: this is the picture as meant, not as converted.
  auto part = std::move(ScaledRegionCopies(picture, placement.source, std::span(&area.width, 1),
                                           area.height, Smooth)[0]);
  if (!part) return nullptr;
  const Adjustments& adjustments = settings.adjustments;
  if (!adjustments.neutral()) {
    const Levels levels = adjustments.normalize ? LevelsOf(picture, settings) : Levels{};
    AdjustImage(*part, {0, 0, area.width, area.height}, adjustments, levels);
  }
  auto placed = OnGrid(std::move(part), width, lines, area, settings.border_colour());
  // When the mode covers every display line the placed grid is already the result; otherwise it is
  // pasted `top` rows down on a blank image of the full height.
  if (!placed || lines == height) return placed;
  auto display = CreateBlankImage(width, height);
  if (!display) return nullptr;
  PasteImage(*display, *placed, 0, top);
  return display;
}

template <typename Picture>
std::optional<QualityReference> ReferenceOf(const Picture& picture,
                                            const ConversionSettings& settings) {
  // The picture itself stands as the reference only when geometry and adjustments are neutral and
  // the mode covers the whole display; anything else builds the placed picture.
  if (settings.geometry.neutral() && settings.adjustments.neutral() &&
      settings.screen_mode().area_lines == kDisplayLines) {
    // A picture reduced while read stands for the whole one: the score averages it over cells
    // far larger than its pixels.
    return QualityReference(KeptOf(picture), settings.viewing_distance);
  }
  // The placed picture is built at the size of the k640x512 display aspect entry; if it cannot be
  // made there is no reference.
  const DisplayAspectEntry& display = DisplayAspectOf(DisplayAspect::k640x512);
  const auto meant = PlacedAny(picture, settings, display.width, display.height);
  if (!meant) return std::nullopt;
  return QualityReference(*meant, settings.viewing_distance);
}

}  // namespace

// Columns are targeted at the widest grid over the view and every mode, so the keep size does not
// depend on the settings' mode.
KeepSize SmoothKeep(PictureSize picture, const ConversionSettings& settings) {
  int widest = kViewWidth;
  for (const ScreenMode& mode : ModeTable) widest = std::max(widest, mode.grid_width);
  // Placing on the widest grid at view height yields the part of the picture shown, in the
  // picture's own pixels.
  const PictureRegion shown =
      PlacePicture(picture.width, picture.height, settings.geometry, widest, kViewHeight).source;
  // Twice the grid across the part shown is this much across the whole picture; never more
  // than the picture itself, which keeps it whole.
  const auto across_whole = [](int grid, int size, double part) {
    // An empty shown part keeps the whole dimension. Example: a 4000-column picture with 1000
    // columns shown on a 640 grid gives min(4000, ceil(2*640*4000/1000) = 5120), so all 4000; with
    // all 4000 shown it gives 1280.
    if (part <= 0) return size;
    return static_cast<int>(std::min<double>(size, std::ceil(2.0 * grid * size / part)));
  };
  return {across_whole(widest, picture.width, shown.width),
          across_whole(kViewHeight, picture.height, shown.height)};
}

SourcePicture LoadSource(const PictureFile& file, const ConversionSettings& settings,
                         const PictureLimits& limits, std::string* why) {
  // Raw scaling must sample the decoded pixels, so it loads without a keep function; smooth
  // scaling passes SmoothKeep so the loader can reduce while reading.
  if (!settings.smooth_scaling) return LoadSourcePicture(file, limits, {}, why);
  return LoadSourcePictureKeeping(
      file, limits, [&](int width, int height) { return SmoothKeep({width, height}, settings); },
      why);
}

GridPlacement PlaceOnGrids(PictureSize picture, const ConversionSettings& settings) {
  const ScreenMode& mode = settings.screen_mode();
  const int mode_width = mode.grid_width;
  // The view's pixels are whole groups of the grid's columns, or the other way round, so that
  // the view can show the grid's placement exactly.
  const int column_step = std::max(1, mode_width / kViewWidth);
  GridPlacement placement{PlacePicture(picture.width, picture.height, settings.geometry,
                                       mode_width, mode.grid_height, column_step,
                                       mode.area_lines),
                          {}};
  // The view shows the whole display: the grid's rows start area_top lines down.
  const PixelRect& area = placement.working.area;
  // Columns are scaled by kViewWidth / mode_width and rows shifted down by area_top / 2: a grid
  // area at x 40 on a 640-column grid is at x 20 in the view.
  placement.view_area = {area.x * kViewWidth / mode_width, area.y + mode.area_top / 2,
                         area.width * kViewWidth / mode_width, area.height};
  return placement;
}

ScaledPicture ScalePicture(const SourcePicture& picture, const ConversionSettings& settings,
                           bool with_view) {
  // The SourcePicture overloads return an empty result when nothing was loaded; the RasterImage
  // overloads go straight to the shared template.
  if (!picture.image) return {};
  return ScaleAny(picture, settings, with_view);
}

ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view) {
  return ScaleAny(picture, settings, with_view);
}

Levels PictureLevels(const SourcePicture& picture, const ConversionSettings& settings) {
  if (!picture.image) return {};
  return LevelsOf(picture, settings);
}

Levels PictureLevels(const RasterImage& picture, const ConversionSettings& settings) {
  return LevelsOf(picture, settings);
}

std::unique_ptr<RasterImage> AdjustedCopy(const RasterImage& scaled, const PixelRect& area,
                                          const ConversionSettings& settings,
                                          const Levels& levels) {
  // The scaled image is left untouched; a failed clone returns null without adjusting anything.
  auto copy = CloneImage(scaled);
  if (copy) AdjustImage(*copy, area, settings.adjustments, levels);
  return copy;
}

void AdjustPicture(ScaledPicture& scaled, const SourcePicture& picture,
                   const ConversionSettings& settings) {
  if (picture.image) AdjustAny(scaled, picture, settings);
}

void AdjustPicture(ScaledPicture& scaled, const RasterImage& picture,
                   const ConversionSettings& settings) {
  AdjustAny(scaled, picture, settings);
}

std::unique_ptr<RasterImage> PlacedPicture(const SourcePicture& picture,
                                           const ConversionSettings& settings, int width,
                                           int height) {
  if (!picture.image) return nullptr;
  return PlacedAny(picture, settings, width, height);
}

std::unique_ptr<RasterImage> PlacedPicture(const RasterImage& picture,
                                           const ConversionSettings& settings, int width,
                                           int height) {
  return PlacedAny(picture, settings, width, height);
}

void AutoPaletteOfView(const RasterImage& view, const PixelRect& area, int method,
                       ConversionSettings& settings) {
  // When the area covers the view it is used as it is; otherwise only the area is copied so the
  // border does not sway the palette, and a failed copy leaves the palette unchanged.
  if (CoversImage(view, area)) {
    AutoPalette(view, settings.mode, method, settings.palette, settings.distance());
    return;
  }
  if (const auto picture = CopyArea(view, area)) {
    AutoPalette(*picture, settings.mode, method, settings.palette, settings.distance());
  }
}

std::optional<QualityReference> ScoreReference(const SourcePicture& picture,
                                               const ConversionSettings& settings) {
  if (!picture.image) return std::nullopt;
  return ReferenceOf(picture, settings);
}

std::optional<QualityReference> ScoreReference(const RasterImage& picture,
                                               const ConversionSettings& settings) {
  return ReferenceOf(picture, settings);
}

std::unique_ptr<RasterImage> PreviewOf(const RasterImage& remapped,
                                       const ConversionSettings& settings) {
  // Teletext is drawn as a display first and then always scaled smoothly; a bitmap result is
  // scaled by the mode's own preview scaling.
  if (settings.screen_mode().kind == ScreenKind::kTeletext) {
    const auto shown = ShowTeletext(remapped);
    return shown ? ScaledCopy(*shown, kViewWidth, kViewHeight, Smooth) : nullptr;
  }
  return ScaledCopy(remapped, kViewWidth, kViewHeight, settings.screen_mode().preview_scaling);
}

}  // namespace zarbex
