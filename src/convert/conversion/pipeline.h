// The conversion as a chain of stages: picture -> scale -> adjust -> remap -> preview. Each stage
// is a function of the one before and of the settings; a change of a setting reruns the chain
// from the first stage it touches. The window's state and the command line both run these.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "convert/search/quality_score.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/image_rect.h"
#include "imaging/picture_adjustments.h"
#include "imaging/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {

// In the order the picture flows through them.
enum class Stage {
  kPicture,  // the decoded picture, reduced while read for smooth scaling when it is large
  kView,     // the 320 x 256 source view, made in the same pass as the working copy
  kWorking,  // the picture placed on the mode's grid (ScreenMode's grid_width x grid_height)
  kAdjust,   // the adjustments, applied to the source view and the working copy
  kRemap,    // the working copy reduced to the mode's palette
  kPreview,  // the result at 320 x 256
};

inline constexpr int kViewWidth = 320;
inline constexpr int kViewHeight = 256;

// The picture's own size, in which crops are given, whatever size its pixels are kept at.
struct PictureSize {
  int width = 0;
  int height = 0;
};

// What a picture of that size loaded for smooth scaling keeps at the least: enough that the
// part of it the settings' geometry shows keeps twice the widest grid it can be scaled to
// (mode 0's 640 columns; the source view's 320) and twice the 256 rows, so area averages taken
// from it stay within a level or two of the full picture's. The whole picture, uncropped and
// stretched, keeps 1280 x 512.
KeepSize SmoothKeep(PictureSize picture, const ConversionSettings& settings);

// The picture stage: the picture in the file, reduced while read when smooth scaling is on and
// the picture is far larger than SmoothKeep; at its own size, every pixel as decoded, when
// raw scaling must sample it. The image is none after a failure, with the reason in `why`.
SourcePicture LoadSource(const PictureFile& file, const ConversionSettings& settings,
                         const PictureLimits& limits, std::string* why);

struct ScaledPicture {
  std::unique_ptr<RasterImage> view;     // none unless asked for
  std::unique_ptr<RasterImage> working;  // none when it cannot be made
  // The part of each that shows the picture; the rest is border, in the border slot's colour.
  PixelRect view_area;
  PixelRect working_area;
};

// Where the picture lands on the working grid, and on the source view: the same columns and
// rows, the view's columns scaled to its width, so what is seen is what is converted.
struct GridPlacement {
  Placement working;  // its source is in the picture's own pixels
  PixelRect view_area;
};
GridPlacement PlaceOnGrids(PictureSize picture, const ConversionSettings& settings);

// The scale stage: one pass over the picture makes the working copy and, when asked, the source
// view, smoothly or raw as the settings say, placed as the settings' geometry says. A crop in
// the settings lies inside the picture. A reduced picture is read as the whole picture it
// stands for: the crop and the placement are in the picture's own pixels.
ScaledPicture ScalePicture(const SourcePicture& picture, const ConversionSettings& settings,
                           bool with_view);
// The same for a picture held at its own size.
ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view);

// The levels a normalisation stretches: those of the part of the picture the crop keeps. One
// pass over the picture, so it is measured once per picture and crop.
Levels PictureLevels(const SourcePicture& picture, const ConversionSettings& settings);
Levels PictureLevels(const RasterImage& picture, const ConversionSettings& settings);

// The adjust stage on one scaled image: a copy with the settings' adjustments applied to its
// picture area; the border is left as it is. None when the copy cannot be made.
std::unique_ptr<RasterImage> AdjustedCopy(const RasterImage& scaled, const PixelRect& area,
                                          const ConversionSettings& settings,
                                          const Levels& levels);

// The adjust stage in place on both scaled images, measuring the levels when they are needed.
void AdjustPicture(ScaledPicture& scaled, const SourcePicture& picture,
                   const ConversionSettings& settings);
void AdjustPicture(ScaledPicture& scaled, const RasterImage& picture,
                   const ConversionSettings& settings);

// The picture as the settings place and adjust it, smoothly scaled over a grid of width by
// height covering the display: what a result made with the settings is meant to look like.
// None when it cannot be made.
std::unique_ptr<RasterImage> PlacedPicture(const SourcePicture& picture,
                                           const ConversionSettings& settings, int width,
                                           int height);
std::unique_ptr<RasterImage> PlacedPicture(const RasterImage& picture,
                                           const ConversionSettings& settings, int width,
                                           int height);

// Chooses the settings' palette from the picture area of the source view, the border left out.
void AutoPaletteOfView(const RasterImage& view, const PixelRect& area, int method,
                       ConversionSettings& settings);

// What every score of a conversion is measured against: the picture as seen, placed and
// adjusted as the settings say (PlacedPicture over the display). None when it cannot be made.
std::optional<QualityReference> ScoreReference(const SourcePicture& picture,
                                               const ConversionSettings& settings);
std::optional<QualityReference> ScoreReference(const RasterImage& picture,
                                               const ConversionSettings& settings);

// The preview stage: the remapped image at 320 x 256, scaled the mode's way (a teletext screen
// drawn on the display first); none when it cannot be made.
std::unique_ptr<RasterImage> PreviewOf(const RasterImage& remapped,
                                       const ConversionSettings& settings);

}  // namespace zarbex
