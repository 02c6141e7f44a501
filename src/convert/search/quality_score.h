// How far a result is from the picture as a viewer sees it: one number, lower is better.
//
// The model. The reference is the picture stretched over the display area that every mode
// fills (640 x 512 units), the result is its screen expanded pixel-exact over the same area
// (a pixel of a mode W wide is 640/W by 2 units), so one reference serves every mode and every
// converter. Both are averaged over cells of 2 x 2 units in linear light, the way light from
// neighbouring pixels mixes, and blurred as the eye blurs at about four picture heights
// (viewing_model.cpp gives the spreads): lightness finely, colour about half as finely. The
// two are then compared cell by cell in OKLab, where distances follow perceived differences
// far better than in RGB and which is cheap and well behaved for the saturated primaries of
// the machine. The score is the mean OKLab distance times 100: black and white are 100 apart.
#pragma once

#include <vector>

#include "convert/machine/screen_mode.h"
#include "imaging/colour_space.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The picture as seen, made once and compared with any number of results; comparing is
// const, so several threads may score against one reference.
class QualityReference {
 public:
  explicit QualityReference(const RasterImage& picture);

  // The score of a result of any size, normally a screen at its mode's grid.
  double ScoreOf(const RasterImage& result) const;

 private:
  std::vector<OkLab> seen_;
};

// The score of a conversion's result in the mode as the display shows it: a bitmap mode's screen
// itself, a teletext result (its code image) drawn by the character generator. Not a number
// when it cannot be drawn.
double ScoreOfResult(const QualityReference& reference, const RasterImage& result,
                     const ScreenMode& mode);

// QualityReference(picture).ScoreOf(result).
double QualityScore(const RasterImage& picture, const RasterImage& result);

}  // namespace zarbex
