// How a viewer sees a screen: the display area on a grid of cells, in linear light, blurred
// as the eye blurs it at a normal viewing distance. The quality score and the screen refiner
// both see through it.
#pragma once

#include <array>
#include <vector>

#include "imaging/colour_space.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Every mode fills the same display area, 640 x 512 units (a mode W pixels wide has pixels
// 640/W units wide and 2 tall). It is seen as cells of 2 x 2 units: finer than the eye
// resolves at the distance below, and every mode's pixel covers whole cells, but mode 0's,
// which covers half of one.
inline constexpr int kCellsAcross = 320;
inline constexpr int kCellsDown = 256;
inline constexpr int kCellCount = kCellsAcross * kCellsDown;

// Luminance weights of linear red, green and blue (Rec. 709, the phosphors of sRGB).
inline constexpr std::array<float, 3> kLuminance = {0.2126f, 0.7152f, 0.0722f};

// One blur of the eye, the same along both axes, in cells: taps[k] weighs the cell k away,
// both ways.
struct EyeBlur {
  static constexpr int kMaxRadius = 5;
  int radius;
  std::array<float, kMaxRadius + 1> taps;  // taps[0] is the cell itself; they sum to 1 both ways
  // For a cell at each position across and down: 1 / the sum of the taps that fall inside the
  // area, what a blur normalised at the edges multiplies by.
  std::vector<float> across_normaliser, down_normaliser;
};

// Lightness is blurred by the narrower spread, colour (the difference from the grey of the
// same luminance) by the wider: the eye resolves colour about half as finely.
const EyeBlur& LightnessBlur();
const EyeBlur& ColourBlur();

// Planes of linear light, one value a cell, row by row.
struct DisplayCells {
  std::vector<float> r, g, b;

  std::array<float*, 3> planes() { return {r.data(), g.data(), b.data()}; }
  std::array<const float*, 3> planes() const { return {r.data(), g.data(), b.data()}; }
  LinearRgb at(int cell) const { return {r[cell], g[cell], b[cell]}; }
};

// The image stretched over the display area, each cell the mean light of what it covers.
// Any size: a picture of its own size, or a screen at its mode's grid.
DisplayCells ToDisplayCells(const RasterImage& image);

// The cells as the eye sees them.
DisplayCells Perceive(const DisplayCells& cells);

// The same two into planes kept by the caller, for the searches that score thousands of screens:
// fresh planes each time cost more in the system's page faults than the work itself.
void ToDisplayCells(const RasterImage& image, DisplayCells& cells);
void Perceive(const DisplayCells& cells, DisplayCells& seen);

// One plane blurred along both axes. Normalised, a cell near an edge takes the mean of the
// cells the blur reaches inside the area (what Perceive does); otherwise the cells outside
// count as zero (the adjoint that gradients of a normalised blur need, after dividing by the
// normalisers).
void BlurPlane(const float* in, float* out, const EyeBlur& blur, bool normalised);

}  // namespace zarbex
