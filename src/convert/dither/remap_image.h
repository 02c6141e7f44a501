// What a remap of an image to a mode's palette takes beyond the method and its strength, and the
// nearest-colour rule every method shares. RemapImage (search/remap_stage.h) runs the methods.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "convert/dither/colour_distance.h"
#include "convert/machine/screen_mode.h"
#include "convert/machine/viewing_distance.h"
#include "imaging/image_rect.h"
#include "imaging/raster_image.h"

namespace zarbex {

class QualityReference;

enum class ScanOrder {
  kLeftToRight,  // every row from the left
  kSerpentine,   // even rows from the left, odd rows from the right (error diffusion only)
};

// How a remap chooses and passes on, beyond the method and its strength.
struct RemapOptions {
  // The area and the optimising method's hooks are seldom given: {scan, distance} leaves them
  // empty.
  RemapOptions(ScanOrder scan_order = ScanOrder::kLeftToRight, ColourDistance match = {})
      : scan(scan_order), distance(match) {}

  ScanOrder scan = ScanOrder::kLeftToRight;
  // Classic compares and spreads the error in 8-bit sRGB; perceptual chooses by OKLab distance
  // and spreads the error in linear light.
  ColourDistance distance;
  // For the optimising method, which takes seconds: called on the calling thread with the
  // fraction done, never going back; false stops it, keeping the nearest screen reached so far.
  std::function<bool(double fraction)> progress;
  // The picture as seen, by which the optimising method chooses the diffusion it starts from;
  // none: the source as seen. Must outlive the call.
  const QualityReference* reference = nullptr;
  // For the optimising method, in picture heights: how far away its result is meant to be
  // seen from. A reference given above brings its own.
  double viewing_distance = kDefaultViewingDistance;
  // The part of the image that is the picture; empty for the whole image. Only it is remapped,
  // so no error crosses its edge; the rest is border, already a slot's Colour, and stays as it
  // is (the optimising method still sees it, as the eye does).
  PixelRect area;
  // The threads the optimising method's search shares; 0 for one a processor. The screen comes
  // out the same on any number.
  int threads = 0;
};

// The Colour of the nearest of slots 0..count-1 of the mode's row; the lowest slot wins ties,
// and count 0 gives black.
Colour FindNearestColour(Colour colour, const PaletteTable& palette, int mode, int count,
                         const ColourDistance& distance = {});

// channel + delta limited to 0..255.
constexpr int ClampChannel(int channel, int delta) {
  const int sum = channel + delta;
  return sum < 0 ? 0 : (sum > 255 ? 255 : sum);
}

}  // namespace zarbex
