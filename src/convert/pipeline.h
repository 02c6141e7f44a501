// The conversion as a chain of stages: picture -> scale -> remap -> preview. Each stage is a
// function of the one before and of the settings; a change of a setting reruns the chain from the
// first stage it touches. The window's state and the command line both run these.
#pragma once

#include <functional>
#include <memory>

#include "convert/conversion_settings.h"
#include "convert/quality_score.h"
#include "imaging/raster_image.h"

namespace zarbex {

// In the order the picture flows through them.
enum class Stage {
  kPicture,  // the decoded picture
  kView,     // the 320 x 256 source view, made in the same pass as the working copy
  kWorking,  // the picture at the mode's grid: the mode's width by 256 rows
  kRemap,    // the working copy reduced to the mode's palette
  kPreview,  // the result at 320 x 256
};

inline constexpr int kViewWidth = 320;
inline constexpr int kViewHeight = 256;

struct ScaledPicture {
  std::unique_ptr<RasterImage> view;     // none unless asked for
  std::unique_ptr<RasterImage> working;  // none when it cannot be made
};

// The scale stage: one pass over the picture makes the working copy and, when asked, the source
// view, smoothly or raw as the settings say.
ScaledPicture ScalePicture(const RasterImage& picture, const ConversionSettings& settings,
                           bool with_view);

// What every score of a conversion is measured against: the picture as seen, as the settings
// place it on the screen. Today that is the whole picture.
QualityReference ScoreReference(const RasterImage& picture, const ConversionSettings& settings);

// The remap stage: the working copy reduced with the settings' mode, method, strength and
// palette. None after a failure, which RemapImage has reported. The optimising method follows
// the progress (false stops it, keeping the nearest screen so far) and chooses its start by
// the reference (none: the working copy as seen).
std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress = {},
                                          const QualityReference* reference = nullptr);

// The preview stage: the remapped image at 320 x 256, scaled the mode's way; none when it
// cannot be made.
std::unique_ptr<RasterImage> PreviewOf(const RasterImage& remapped,
                                       const ConversionSettings& settings);

}  // namespace zarbex
