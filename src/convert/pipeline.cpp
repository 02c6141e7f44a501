// The stages of a conversion.
#include "convert/pipeline.h"

#include <algorithm>

#include "convert/remap_image.h"

namespace zarbex {

// Every mode's grid is as tall as the views, so the source view and the working copy can be
// scaled in one pass over the picture.
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(),
                          [](const ScreenMode& mode) { return mode.height == kViewHeight; }));

ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view) {
  const int scaling = settings.smooth_scaling ? Smooth : Raw;
  const int mode_width = settings.screen_mode().width;
  if (!with_view) return {nullptr, ScaledCopy(picture, mode_width, kViewHeight, scaling)};
  // The same pixels as copying the picture and scaling each copy.
  const int widths[] = {kViewWidth, mode_width};
  auto copies = ScaledCopies(picture, widths, kViewHeight, scaling);
  return {std::move(copies[0]), std::move(copies[1])};
}

QualityReference ScoreReference(const RasterImage& picture, const ConversionSettings&) {
  return QualityReference(picture);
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
