// The stages of a conversion.
#include "convert/pipeline.h"

#include <algorithm>
#include <span>

#include "convert/remap_image.h"
#include "imaging/load_picture.h"

namespace zarbex {

// Every mode's grid is as tall as the views, so the source view and the working copy can be
// scaled in one pass over the picture.
static_assert(std::all_of(ModeTable.begin(), ModeTable.end(),
                          [](const ScreenMode& mode) { return mode.height == kViewHeight; }));

KeepSize SmoothKeep() {
  int widest = kViewWidth;
  for (const ScreenMode& mode : ModeTable) widest = std::max(widest, mode.width);
  return {2 * widest, 2 * kViewHeight};
}

SourcePicture LoadSource(const PictureFile& file, const ConversionSettings& settings,
                         const PictureLimits& limits, std::string* why) {
  return LoadSourcePicture(file, limits, settings.smooth_scaling ? SmoothKeep() : KeepSize{},
                           why);
}

namespace {

// The scale stage for the picture in either form ScaledCopies takes.
template <typename Picture>
ScaledPicture ScaleEither(const Picture& picture, const ConversionSettings& settings,
                          bool with_view) {
  const int scaling = settings.smooth_scaling ? Smooth : Raw;
  const int mode_width = settings.screen_mode().width;
  // The same pixels as copying the picture and scaling each copy.
  const int view_and_mode[] = {kViewWidth, mode_width};
  const std::span<const int> widths =
      with_view ? std::span<const int>(view_and_mode) : std::span<const int>(&mode_width, 1);
  auto copies = ScaledCopies(picture, widths, kViewHeight, scaling);
  if (!with_view) return {nullptr, std::move(copies[0])};
  return {std::move(copies[0]), std::move(copies[1])};
}

}  // namespace

ScaledPicture ScalePicture(const SourcePicture& picture, const ConversionSettings& settings,
                           bool with_view) {
  if (!picture.image) return {};
  return ScaleEither(picture, settings, with_view);
}

ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view) {
  return ScaleEither(picture, settings, with_view);
}

std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working,
                                          const ConversionSettings& settings) {
  return RemapImage(working, settings.mode, settings.method, settings.strength,
                    settings.palette, settings.remap_options());
}

std::unique_ptr<RasterImage> PreviewOf(const RasterImage& remapped,
                                       const ConversionSettings& settings) {
  return ScaledCopy(remapped, kViewWidth, kViewHeight, settings.screen_mode().preview_scaling);
}

}  // namespace zarbex
