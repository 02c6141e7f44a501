// How far a result is from the picture as a viewer sees it: one number, lower is better.
//
// The model. The reference is the picture stretched over the display area that every mode
// fills (640 x 512 units), the result is its screen expanded pixel-exact over the same area
// (a pixel of a mode W wide is 640/W by 2 units), so one reference serves every mode and every
// converter. Both are averaged over cells of 1 x 2 units in linear light, the way light from
// neighbouring pixels mixes, and blurred as the eye blurs at the viewing distance
// (viewing_model.cpp gives the model): lightness finely, colour more coarsely. The
// two are then compared cell by cell in OKLab, where distances follow perceived differences
// far better than in RGB and which is cheap and well behaved for the saturated primaries of
// the machine. The score is the mean OKLab distance times 100: black and white are 100 apart.
#pragma once

#include <vector>

#include "convert/machine/screen_mode.h"
#include "convert/search/viewing_model.h"
#include "imaging/colour_space.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The picture as seen, made once and compared with any number of results; comparing is
// const, so several threads may score against one reference.
class QualityReference {
 public:
  // Seen from the distance, in picture heights.
  explicit QualityReference(const RasterImage& picture,
                            double viewing_distance = kDefaultViewingDistance);

  // The score of a result of any size, normally a screen at its mode's grid.
  double ScoreOf(const RasterImage& result) const;

  const ViewingModel& model() const { return model_; }

 private:
  ViewingModel model_;
  OkLabPlanes seen_;
};

// The OKLab distances of cells in turn, added up: what the score is made of.
double SumOfDistances(const OkLabPlanes& x, const OkLabPlanes& y);

// The score of a conversion's result in the mode as the display shows it: a bitmap mode's screen
// itself, a teletext result (its code image) drawn by the character generator. Not a number
// when it cannot be drawn.
double ScoreOfResult(const QualityReference& reference, const RasterImage& result,
                     const ScreenMode& mode);

// QualityReference(picture, viewing_distance).ScoreOf(result).
double QualityScore(const RasterImage& picture, const RasterImage& result,
                    double viewing_distance = kDefaultViewingDistance);

}  // namespace zarbex
