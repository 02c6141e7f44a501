// The conversion as a chain of stages: picture -> scale -> remap -> preview. Each stage is a
// function of the one before and of the settings; a change of a setting reruns the chain from the
// first stage it touches. The window's state and the command line both run these.
#pragma once

#include <memory>
#include <string>

#include "convert/conversion_settings.h"
#include "imaging/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {

// In the order the picture flows through them.
enum class Stage {
  kPicture,  // the decoded picture, reduced while read for smooth scaling when it is large
  kView,     // the 320 x 256 source view, made in the same pass as the working copy
  kWorking,  // the picture at the mode's grid: the mode's width by 256 rows
  kRemap,    // the working copy reduced to the mode's palette
  kPreview,  // the result at 320 x 256
};

inline constexpr int kViewWidth = 320;
inline constexpr int kViewHeight = 256;

// What a picture loaded for smooth scaling keeps at the least: twice the widest grid it can be
// scaled to (mode 0's 640 columns; the source view's 320) and twice the 256 rows, so area
// averages taken from it stay within a level or two of the full picture's.
KeepSize SmoothKeep();

// The picture stage: the picture in the file, reduced while read when smooth scaling is on and
// the picture is far larger than SmoothKeep; at its own size, every pixel as decoded, when
// raw scaling must sample it. The image is none after a failure, with the reason in `why`.
SourcePicture LoadSource(const PictureFile& file, const ConversionSettings& settings,
                         const PictureLimits& limits, std::string* why);

struct ScaledPicture {
  std::unique_ptr<RasterImage> view;     // none unless asked for
  std::unique_ptr<RasterImage> working;  // none when it cannot be made
};

// The scale stage: one pass over the picture makes the working copy and, when asked, the source
// view, smoothly or raw as the settings say. A reduced picture is read as the whole picture it
// stands for.
ScaledPicture ScalePicture(const SourcePicture& picture, const ConversionSettings& settings,
                           bool with_view);
// The same for a picture held at its own size.
ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view);

// The remap stage: the working copy reduced with the settings' mode, method, strength and
// palette. None after a failure, which RemapImage has reported.
std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working,
                                          const ConversionSettings& settings);

// The preview stage: the remapped image at 320 x 256, scaled the mode's way; none when it
// cannot be made.
std::unique_ptr<RasterImage> PreviewOf(const RasterImage& remapped,
                                       const ConversionSettings& settings);

}  // namespace zarbex
