// Placing a picture on a mode's grid. Shapes are compared as exact integer products, so a
// picture of the display's own shape is never taken as a hair wider or taller than it.
#include "convert/settings/picture_geometry.h"

#include <algorithm>
#include <cstdint>

namespace zarbex {
namespace {

// n * num / den rounded half up, for non-negative values.
int RoundedRatio(std::int64_t n, std::int64_t num, std::int64_t den) {
  return static_cast<int>((2 * n * num + den) / (2 * den));
}

}  // namespace

const FitEntry& FitOf(Fit fit) {
  return *std::find_if(FitTable.begin(), FitTable.end(),
                       [fit](const FitEntry& entry) { return entry.fit == fit; });
}

const DisplayAspectEntry& DisplayAspectOf(DisplayAspect aspect) {
  return *std::find_if(
      DisplayAspectTable.begin(), DisplayAspectTable.end(),
      [aspect](const DisplayAspectEntry& entry) { return entry.aspect == aspect; });
}

std::string CropProblem(const PixelRect& crop, int picture_width, int picture_height) {
  const std::string given = std::to_string(crop.x) + "," + std::to_string(crop.y) + "," +
                            std::to_string(crop.width) + "," + std::to_string(crop.height);
  if (crop.width < 1 || crop.height < 1) {
    return "the crop " + given + " must be at least one pixel wide and high";
  }
  if (crop.x < 0 || crop.y < 0 ||
      static_cast<std::int64_t>(crop.x) + crop.width > picture_width ||
      static_cast<std::int64_t>(crop.y) + crop.height > picture_height) {
    return "the crop " + given + " leaves the picture (" + std::to_string(picture_width) +
           " x " + std::to_string(picture_height) + " pixels)";
  }
  return "";
}

Placement PlacePicture(int picture_width, int picture_height, const Geometry& geometry,
                       int grid_width, int grid_height, int column_step, int area_lines) {
  const PixelRect shown = geometry.crop.value_or(PixelRect{0, 0, picture_width, picture_height});
  Placement placement{{static_cast<double>(shown.x), static_cast<double>(shown.y),
                       static_cast<double>(shown.width), static_cast<double>(shown.height)},
                      {0, 0, grid_width, grid_height}};
  if (geometry.fit == Fit::kStretch) return placement;

  // The picture's pixels are square, so it is wider than the area when
  // width / height > area width / area height, the area being the display's width and
  // area_lines of its kDisplayLines lines.
  const DisplayAspectEntry& display = DisplayAspectOf(geometry.display_aspect);
  const std::int64_t area_width = static_cast<std::int64_t>(display.width) * kDisplayLines;
  const std::int64_t area_height = static_cast<std::int64_t>(display.height) * area_lines;
  const std::int64_t wide = shown.width * area_height;
  const std::int64_t tall = shown.height * area_width;
  const bool wider = wide >= tall;

  if (geometry.fit == Fit::kFill) {
    PictureRegion& source = placement.source;
    if (wider) {
      const double visible = static_cast<double>(shown.height) * area_width / area_height;
      source.x += (source.width - visible) / 2;
      source.width = visible;
    } else {
      const double visible = static_cast<double>(shown.width) * area_height / area_width;
      source.y += (source.height - visible) / 2;
      source.height = visible;
    }
    return placement;
  }

  const int step = std::max(1, column_step);
  const int steps = std::max(1, grid_width / step);
  int columns = grid_width;
  int rows = grid_height;
  if (wider) {
    rows = std::max(1, RoundedRatio(grid_height, tall, wide));
  } else {
    columns = std::max(1, RoundedRatio(steps, wide, tall)) * step;
  }
  placement.area = {(grid_width - columns) / step / 2 * step, (grid_height - rows) / 2, columns,
                    rows};
  return placement;
}

}  // namespace zarbex
