// How a viewer sees a screen: the display area on a grid of cells, in linear light, blurred
// as the eye blurs it at the distance the viewer sits. The quality score and the screen refiner
// both see through it.
#pragma once

#include <array>
#include <vector>

#include "convert/machine/viewing_distance.h"
#include "imaging/colour_space.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Every mode fills the same display area, 640 x 512 units (a mode W pixels wide has pixels
// 640/W units wide and 2 tall). It is seen as cells 1 unit wide and 2 tall, one a mode 0 pixel,
// so every mode's pixel covers whole cells and none of its pattern is lost before the eye's
// blur.
inline constexpr int kCellsAcross = 640;
inline constexpr int kCellsDown = 256;
inline constexpr int kCellCount = kCellsAcross * kCellsDown;

// Luminance weights of linear red, green and blue (Rec. 709, the phosphors of sRGB).
inline constexpr std::array<float, 3> kLuminance = {0.2126f, 0.7152f, 0.0722f};

// One blur of the eye along one axis, in cells: taps[k] weighs the cell k away, both ways.
struct EyeBlur {
  // The widest reach of any distance's blur, across (in 1-unit cells) and down (2-unit cells).
  static constexpr int kMaxRadius = 12;
  static constexpr int kMaxRadiusDown = 6;
  int radius = 0;
  std::array<float, kMaxRadius + 1> taps{};  // taps[0] is the cell itself; they sum to 1
  // For a cell at each position of the axis: 1 / the sum of the taps that fall inside the area,
  // what a blur normalised at the edges multiplies by.
  std::vector<float> normaliser;
};

// A blur of a plane: one along each axis.
struct PlaneBlur {
  EyeBlur across, down;
};

// Planes of linear light, one value a cell, row by row.
struct DisplayCells {
  std::vector<float> r, g, b;

  std::array<float*, 3> planes() { return {r.data(), g.data(), b.data()}; }
  std::array<const float*, 3> planes() const { return {r.data(), g.data(), b.data()}; }
  LinearRgb at(int cell) const { return {r[cell], g[cell], b[cell]}; }
};

// The eye at one viewing distance: lightness (luminance) blurred partly by the narrower spread
// and the rest by the wider, colour (each channel's difference from the grey of the same
// luminance) by the wider. The share and its sources are in the .cpp.
class ViewingModel {
 public:
  // Distances outside kMinViewingDistance..kMaxViewingDistance are taken as the nearer end.
  explicit ViewingModel(double distance = kDefaultViewingDistance);

  double distance() const { return distance_; }
  const PlaneBlur& lightness() const { return lightness_; }
  const PlaneBlur& colour() const { return colour_; }

  // The cells as the eye sees them, into planes kept by the caller (the searches score
  // thousands of screens: fresh planes each time cost more in page faults than the work).
  void Perceive(const DisplayCells& cells, DisplayCells& seen) const;
  DisplayCells Perceive(const DisplayCells& cells) const;

  // The eye's two spreads at this distance, in display units (one standard deviation): the
  // narrow core of lightness, and the wider one of colour and the rest of lightness.
  double lightness_spread() const { return lightness_spread_; }
  double colour_spread() const { return colour_spread_; }

  // Display units per arcminute of the viewer's sight at a distance (after clamping).
  static double UnitsPerArcminute(double distance);

 private:
  double distance_;
  double lightness_spread_, colour_spread_;
  PlaneBlur lightness_, colour_;
};

// The model of the default distance, made once.
const ViewingModel& DefaultViewingModel();

// The image stretched over the display area, each cell the mean light of what it covers.
// Any size: a picture of its own size, or a screen at its mode's grid.
DisplayCells ToDisplayCells(const RasterImage& image);
void ToDisplayCells(const RasterImage& image, DisplayCells& cells);

// One plane blurred along both axes. Normalised, a cell near an edge takes the mean of the
// cells the blur reaches inside the area (what Perceive does); otherwise the cells outside
// count as zero (the adjoint that gradients of a normalised blur need, after dividing by the
// normalisers).
void BlurPlane(const float* in, float* out, const PlaneBlur& blur, bool normalised);

}  // namespace zarbex
