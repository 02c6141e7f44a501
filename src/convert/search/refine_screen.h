// Improving a finished screen: pixels are changed, alone or swapped with a neighbour, wherever
// that brings the screen as seen nearer to the picture as seen, until no change helps.
#pragma once

#include <functional>
#include <span>

#include "convert/search/viewing_model.h"
#include "imaging/colour.h"
#include "imaging/image_rect.h"
#include "imaging/raster_image.h"

namespace zarbex {

struct RefineProgress {
  // Called on the calling thread after each half pass with the fraction done (0 to 1, never
  // going back); returning false stops the search, keeping every change made so far.
  std::function<bool(double fraction)> report;
  // Threads sharing the search; 0 for one a processor. The screen comes out the same for any
  // number.
  int threads = 0;
};

struct RefineOutcome {
  bool refined = false;  // false when the arguments do not fit: the screen is left as it was
  int passes = 0;        // passes over the screen
  long changes = 0;      // pixel changes and swaps kept
  bool stopped = false;  // the report stopped the search before it settled
};

// The target is the picture, of any size (it is stretched over the display area like the
// screen); the screen is at the mode's grid, each pixel one of the slot Colours (a pixel that
// is not is first given its nearest slot). What comes back is, of the screens the search stood
// at between passes (the given one first), the nearest by the quality score's measure, so it is
// never farther than the start. Deterministic: the same arguments give the same screen,
// whatever the threads and their timing. Only the pixels inside the area change (empty: all of
// them); those outside still count as seen. Both are seen through the model, which must outlive
// the call.
RefineOutcome RefineScreen(const RasterImage& target, RasterImage& screen,
                           std::span<const Colour> slots, int mode,
                           const RefineProgress& progress = {}, const PixelRect& area = {},
                           const ViewingModel& model = DefaultViewingModel());

}  // namespace zarbex
