// The stages of a conversion.
#include "convert/pipeline.h"

#include <algorithm>
#include <cmath>

#include "convert/auto_palette.h"
#include "convert/remap_image.h"
#include "convert/report_error.h"

namespace zarbex {
namespace {

// Every mode's grid is as tall as the views, so the source view and the working copy can be
// scaled in one pass over the picture.
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(),
                          [](const ScreenMode& mode) { return mode.height == kViewHeight; }));
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(), [](const ScreenMode& mode) {
  return mode.width % kViewWidth == 0 || kViewWidth % mode.width == 0;
}));

PictureSize SizeOf(const RasterImage& decoded, PictureSize true_size) {
  if (true_size.width > 0 && true_size.height > 0) return true_size;
  return {decoded.width(), decoded.height()};
}

// The one place where a region of the picture's own pixels meets a reduced decoding of it.
PictureRegion OnDecoded(const PictureRegion& region, PictureSize true_size,
                        const RasterImage& decoded) {
  if (true_size.width == decoded.width() && true_size.height == decoded.height()) return region;
  const double across = static_cast<double>(decoded.width()) / true_size.width;
  const double down = static_cast<double>(decoded.height()) / true_size.height;
  return {region.x * across, region.y * down, region.width * across, region.height * down};
}

// The whole pixels a region touches, inside the image.
PixelRect PixelsUnder(const PictureRegion& region, const RasterImage& image) {
  const int left = std::clamp(static_cast<int>(std::floor(region.x)), 0, image.width() - 1);
  const int top = std::clamp(static_cast<int>(std::floor(region.y)), 0, image.height() - 1);
  const int right = std::clamp(static_cast<int>(std::ceil(region.x + region.width)), left + 1,
                               image.width());
  const int bottom = std::clamp(static_cast<int>(std::ceil(region.y + region.height)), top + 1,
                                image.height());
  return {left, top, right - left, bottom - top};
}

// The part placed on a grid of its own size, the rest border; none when that cannot be made.
std::unique_ptr<RasterImage> OnGrid(std::unique_ptr<RasterImage> part, int width, int height,
                                    const PixelRect& area, Colour border) {
  if (!part || (area.width == width && area.height == height)) return part;
  auto grid = CreateBlankImage(width, height);
  if (!grid) return nullptr;
  FillOutside(*grid, area, border);
  PasteImage(*grid, *part, area.x, area.y);
  return grid;
}

}  // namespace

bool CoversImage(const RasterImage& image, const PixelRect& area) {
  return area == PixelRect{0, 0, image.width(), image.height()};
}

GridPlacement PlaceOnGrids(PictureSize picture, const ConversionSettings& settings) {
  const int mode_width = settings.screen_mode().width;
  // The view's pixels are whole groups of the grid's columns, or the other way round, so that
  // the view can show the grid's placement exactly.
  const int column_step = std::max(1, mode_width / kViewWidth);
  GridPlacement placement{PlacePicture(picture.width, picture.height, settings.geometry,
                                       mode_width, kViewHeight, column_step),
                          {}};
  const PixelRect& area = placement.working.area;
  placement.view_area = {area.x * kViewWidth / mode_width, area.y,
                         area.width * kViewWidth / mode_width, area.height};
  return placement;
}

ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view, PictureSize true_size) {
  const int scaling = settings.smooth_scaling ? Smooth : Raw;
  const int mode_width = settings.screen_mode().width;
  const PixelRect whole_view{0, 0, kViewWidth, kViewHeight};
  const PixelRect whole_grid{0, 0, mode_width, kViewHeight};
  const PictureSize size = SizeOf(picture, true_size);
  if (settings.geometry.neutral() && size.width == picture.width() &&
      size.height == picture.height()) {
    if (!with_view) {
      return {nullptr, ScaledCopy(picture, mode_width, kViewHeight, scaling), whole_view,
              whole_grid};
    }
    // The same pixels as copying the picture and scaling each copy.
    const int widths[] = {kViewWidth, mode_width};
    auto copies = ScaledCopies(picture, widths, kViewHeight, scaling);
    return {std::move(copies[0]), std::move(copies[1]), whole_view, whole_grid};
  }

  const GridPlacement placement = PlaceOnGrids(size, settings);
  const PixelRect& area = placement.working.area;
  const PictureRegion source = OnDecoded(placement.working.source, size, picture);
  const Colour border = settings.border_colour();
  if (!with_view) {
    const int width = area.width;
    auto copies = ScaledRegionCopies(picture, source, std::span(&width, 1), area.height, scaling);
    return {nullptr, OnGrid(std::move(copies[0]), mode_width, kViewHeight, area, border),
            whole_view, area};
  }
  const int widths[] = {placement.view_area.width, area.width};
  auto copies = ScaledRegionCopies(picture, source, widths, area.height, scaling);
  return {OnGrid(std::move(copies[0]), kViewWidth, kViewHeight, placement.view_area, border),
          OnGrid(std::move(copies[1]), mode_width, kViewHeight, area, border),
          placement.view_area, area};
}

Levels PictureLevels(const RasterImage& picture, const ConversionSettings& settings,
                     PictureSize true_size) {
  const PictureSize size = SizeOf(picture, true_size);
  const PixelRect kept = settings.geometry.crop.value_or(PixelRect{0, 0, size.width, size.height});
  const PictureRegion region{static_cast<double>(kept.x), static_cast<double>(kept.y),
                             static_cast<double>(kept.width), static_cast<double>(kept.height)};
  return MeasureLevels(picture, PixelsUnder(OnDecoded(region, size, picture), picture));
}

std::unique_ptr<RasterImage> AdjustedCopy(const RasterImage& scaled, const PixelRect& area,
                                          const ConversionSettings& settings,
                                          const Levels& levels) {
  auto copy = CloneImage(scaled);
  if (copy) AdjustImage(*copy, area, settings.adjustments, levels);
  return copy;
}

void AdjustPicture(ScaledPicture& scaled, const RasterImage& picture,
                   const ConversionSettings& settings, PictureSize true_size) {
  const Adjustments& adjustments = settings.adjustments;
  if (adjustments.neutral()) return;
  const Levels levels =
      adjustments.normalize ? PictureLevels(picture, settings, true_size) : Levels{};
  if (scaled.view) AdjustImage(*scaled.view, scaled.view_area, adjustments, levels);
  if (scaled.working) AdjustImage(*scaled.working, scaled.working_area, adjustments, levels);
}

std::unique_ptr<RasterImage> PlacedPicture(const RasterImage& picture,
                                           const ConversionSettings& settings, int width,
                                           int height, PictureSize true_size) {
  const PictureSize size = SizeOf(picture, true_size);
  const Placement placement =
      PlacePicture(size.width, size.height, settings.geometry, width, height);
  const PixelRect& area = placement.area;
  // Smooth whatever the settings say: this is the picture as meant, not as converted.
  auto part = std::move(ScaledRegionCopies(picture, OnDecoded(placement.source, size, picture),
                                           std::span(&area.width, 1), area.height, Smooth)[0]);
  if (!part) return nullptr;
  const Adjustments& adjustments = settings.adjustments;
  if (!adjustments.neutral()) {
    const Levels levels =
        adjustments.normalize ? PictureLevels(picture, settings, true_size) : Levels{};
    AdjustImage(*part, {0, 0, area.width, area.height}, adjustments, levels);
  }
  return OnGrid(std::move(part), width, height, area, settings.border_colour());
}

void AutoPaletteOfView(const RasterImage& view, const PixelRect& area, int method,
                       ConversionSettings& settings) {
  if (CoversImage(view, area)) {
    AutoPalette(view, settings.mode, method, settings.palette, settings.distance());
    return;
  }
  if (const auto picture = CopyArea(view, area)) {
    AutoPalette(*picture, settings.mode, method, settings.palette, settings.distance());
  }
}

std::optional<QualityReference> ScoreReference(const RasterImage& picture,
                                               const ConversionSettings& settings,
                                               PictureSize true_size) {
  if (settings.geometry.neutral() && settings.adjustments.neutral()) {
    return QualityReference(picture);
  }
  const DisplayAspectEntry& display = DisplayAspectOf(DisplayAspect::k640x512);
  const auto meant = PlacedPicture(picture, settings, display.width, display.height, true_size);
  if (!meant) return std::nullopt;
  return QualityReference(*meant);
}

std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working, const PixelRect& area,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress,
                                          const QualityReference* reference) {
  if (CoversImage(working, area)) return RemapWorking(working, settings, progress, reference);
  // The border in the colour its slot has now; the remap leaves it as it is.
  const auto grid = CloneImage(working);
  if (!grid) {
    ReportError("Unable to perform image operations in RemapImage().");
    return nullptr;
  }
  FillOutside(*grid, area, settings.border_colour());
  RemapOptions options = settings.remap_options();
  options.progress = progress;
  options.reference = reference;
  options.area = area;
  return RemapImage(*grid, settings.mode, settings.method, settings.strength, settings.palette,
                    options);
}

std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress,
                                          const QualityReference* reference) {
  RemapOptions options = settings.remap_options();
  options.progress = progress;
  options.reference = reference;
  return RemapImage(working, settings.mode, settings.method, settings.strength,
                    settings.palette, options);
}

std::unique_ptr<RasterImage> PreviewOf(const RasterImage& remapped,
                                       const ConversionSettings& settings) {
  return ScaledCopy(remapped, kViewWidth, kViewHeight, settings.screen_mode().preview_scaling);
}

}  // namespace zarbex
