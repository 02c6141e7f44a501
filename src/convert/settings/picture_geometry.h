// Where a picture lands on a mode's grid: stretched, fitted inside a border or filling it, after
// an optional crop, with the shape the machine's display gives a mode's pixels.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "convert/machine/display_area.h"
#include "imaging/image_rect.h"

namespace zarbex {

enum class Fit {
  kStretch,  // the whole picture over the whole grid, whatever its shape
  kFit,      // the whole picture, its shape kept, centred; the rest of the grid is border
  kFill,     // the whole grid, the shape kept, centred; what overflows is cut off
};

struct FitEntry {
  Fit fit;
  const char* name;   // on the command line
  const char* label;  // in the window
};

inline constexpr std::array<FitEntry, 3> FitTable = {{
    {Fit::kStretch, "stretch", "Stretch to the screen"},
    {Fit::kFit, "fit", "Fit inside a border"},
    {Fit::kFill, "fill", "Fill, cutting off the overflow"},
}};

// The shape of the area every mode fills on the display, in display units: a pixel of a mode W
// wide is width / W by height / 256 units.
enum class DisplayAspect {
  k640x512,  // 640 by 512 square units: a pixel is 640/W by 2, as emulators show it
  k4x3,      // the area made 4:3, as a television shows it
};

struct DisplayAspectEntry {
  DisplayAspect aspect;
  const char* name;   // on the command line
  const char* label;  // in the window
  int width;          // the display area, in any unit: only the ratio counts
  int height;
};

inline constexpr std::array<DisplayAspectEntry, 2> DisplayAspectTable = {{
    {DisplayAspect::k640x512, "640x512", "640 x 512 (square units)", 640, 512},
    {DisplayAspect::k4x3, "4:3", "4:3 (television)", 640, 480},
}};

const FitEntry& FitOf(Fit fit);
const DisplayAspectEntry& DisplayAspectOf(DisplayAspect aspect);

struct Geometry {
  Fit fit = Fit::kStretch;
  int border = 0;  // the palette slot of the border a fit leaves
  DisplayAspect display_aspect = DisplayAspect::k640x512;
  // In the picture's own pixels, applied before the fit; none for the whole picture.
  std::optional<PixelRect> crop;

  bool operator==(const Geometry&) const = default;
  // The picture stretched over the whole grid, as without any geometry.
  bool neutral() const { return fit == Fit::kStretch && !crop; }
};

// Why a crop cannot be used on a picture of that size; empty when it lies inside it.
std::string CropProblem(const PixelRect& crop, int picture_width, int picture_height);

// A placement on a grid: which part of the picture is shown and the columns and rows it covers.
struct Placement {
  PictureRegion source;  // in the picture's own pixels
  PixelRect area;        // on the grid; every pixel outside it is border
};

// The placement of a picture of that size on a grid_width by grid_height grid that spans the
// display's width and area_lines of its lines (mode 7's screen leaves a few lines out). Fitted
// columns come in steps of `column_step`, so that a grid finer than another can be mapped onto
// it exactly. The crop must lie inside the picture.
Placement PlacePicture(int picture_width, int picture_height, const Geometry& geometry,
                       int grid_width, int grid_height, int column_step = 1,
                       int area_lines = kDisplayLines);

}  // namespace zarbex
