// Choosing mode 7's screen memory for a picture: for each row, the control codes and graphics
// characters together, so that the row as the eye sees it comes nearest the picture.
//
// A teletext row is a walk through the character generator's state (foreground, background,
// graphics, contiguous or separated, hold and the held graphic), every control code taking a
// cell of its own. The search is exact over that state: dynamic programming along the row, with
// each cell's cost the error of the cell as drawn against the picture, both seen through the
// viewing model's blur. Dithering is part of that cost, not a step before it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "convert/machine/teletext_render.h"
#include "convert/search/viewing_model.h"
#include "convert/settings/teletext_options.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The picture the search reads: the teletext area in cells of 2 x 2 display units (the viewing
// model's cells in pairs across); a character cell is 8 of them across and 10 down. Everything
// below sees the picture and the cells through the eye's model at one viewing distance, `eye`.
inline constexpr int kTeletextCellColumns = 8;
inline constexpr int kTeletextCellRows = 10;
inline constexpr int kTeletextGridWidth = kTeletextColumns * kTeletextCellColumns;  // 320
inline constexpr int kTeletextGridHeight = kTeletextRows * kTeletextCellRows;       // 250

// The bytes a caption fixes in its row (its two codes and its text), -1 for a free cell.
std::array<int, kTeletextColumns> CaptionCells(const TeletextOptions& options);

// The choices the search has, narrowed; the full set unless a test compares the search with
// trying every row.
struct TeletextAlphabet {
  std::uint8_t colours = 0xFE;  // bit c: the graphics colour c (1..7) may be chosen
  // The sixel patterns (bit k for sixel k, as GraphicsCharacter takes them) graphics may show;
  // empty for all 64. The blank pattern is always among them.
  std::vector<std::uint8_t> patterns;
};

// A row of cells chosen, with the error the search measured for it.
struct TeletextRow {
  std::vector<std::uint8_t> bytes;
  double error = 0;
};

// The first `cells` cells (1 to 40) of a row of the picture (kTeletextGridWidth x
// kTeletextGridHeight, sRGB), as the bytes whose cells' summed error is least. Deterministic:
// among equal errors the same row is always chosen.
TeletextRow SearchTeletextRow(const RasterImage& picture, int row, int cells,
                              const TeletextOptions& options,
                              const TeletextAlphabet& alphabet = {},
                              const ViewingModel& eye = DefaultViewingModel());

// The error the search minimises, measured straight from a cell as it shows (the renderer's
// cell) at a column of a row of the picture; not a number for a place or picture the
// search never reads.
double TeletextCellError(const RasterImage& picture, int row, int column, const TeletextCell& cell,
                         const ViewingModel& eye = DefaultViewingModel());

// The whole screen: 1000 bytes of screen memory for a picture of kTeletextGridWidth x
// kTeletextGridHeight (all spaces for any other size). Each row is searched twice, the second
// time with the error of each place weighted by how the first row found fared there (see
// teletext_search.cpp). Rows are shared among `threads` threads (0: one a processor); the
// result does not depend on how many. The progress is told the fraction of rows done; when it
// answers false no more rows are searched and the result is none.
std::optional<std::vector<std::uint8_t>> SearchTeletextScreen(
    const RasterImage& picture, const TeletextOptions& options, int threads = 0,
    const std::function<bool(double fraction)>& progress = {},
    const ViewingModel& eye = DefaultViewingModel());

// The eye the screen search sees through for a viewer `distance` picture heights away: from no
// nearer than kTeletextSearchNearest. Nearer, the eye resolves the sixels, and the search's
// measure of a cell's colour, taken straight-line about the cell's mean, misjudges them: its
// screens came out darker, with smears beside colour changes, and scored worse at the viewer's
// own distance than those searched from 7 heights (bench/teletext_compare).
inline constexpr double kTeletextSearchNearest = 7.0;
ViewingModel TeletextSearchEye(double distance);

}  // namespace zarbex
