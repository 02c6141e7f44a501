// The six screen modes, the machine's eight fixed colours, and the per-mode palette table.
#pragma once

#include <array>

#include "imaging/colour.h"
#include "imaging/raster_image.h"

namespace zarbex {

struct ScreenMode {
  int position;         // in the window's mode list
  const char* label;    // as shown there
  int number;           // the machine's mode number
  int width;            // pixels across
  int height;           // pixel rows
  int colours;          // logical colours: 2, 4 or 8
  int preview_scaling;  // ScaleMode for the 320 x 256 preview
};

inline constexpr std::array<ScreenMode, 6> ModeTable = {{
    {0, "Mode 0", 0, 640, 256, 2, Smooth},
    {1, "Mode 1", 1, 320, 256, 4, Raw},
    {2, "Mode 2", 2, 160, 256, 8, Raw},
    {3, "Mode 4", 4, 320, 256, 2, Raw},
    {4, "Mode 5", 5, 160, 256, 4, Raw},
    {5, "Mode 8", 8, 80, 256, 8, Raw},
}};

inline constexpr int kInitialModePosition = 2;

// The row for a mode number, or none for 3, 6, 7 and numbers outside the table.
constexpr const ScreenMode* FindScreenMode(int number) {
  for (const ScreenMode& mode : ModeTable) {
    if (mode.number == number) return &mode;
  }
  return nullptr;
}

// Black, red, green, yellow, blue, magenta, cyan, white: index bit 0 is red, 1 green, 2 blue.
inline constexpr std::array<Colour, 8> FixedColours = {
    MakeColour(0, 0, 0),     MakeColour(255, 0, 0),   MakeColour(0, 255, 0),
    MakeColour(255, 255, 0), MakeColour(0, 0, 255),   MakeColour(255, 0, 255),
    MakeColour(0, 255, 255), MakeColour(255, 255, 255),
};

inline constexpr std::array<const char*, 8> FixedColourNames = {
    "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

// The index in FixedColours of the fixed colour nearest to c (squared RGB distance; on a tie
// the lower index). A fixed colour gives its own index.
constexpr int NearestFixedColour(Colour c) {
  int best = 0, best_distance = 0;
  for (int k = 0; k < static_cast<int>(FixedColours.size()); ++k) {
    const int dr = RedOf(c) - RedOf(FixedColours[k]);
    const int dg = GreenOf(c) - GreenOf(FixedColours[k]);
    const int db = BlueOf(c) - BlueOf(FixedColours[k]);
    const int distance = dr * dr + dg * dg + db * db;
    if (k == 0 || distance < best_distance) best = k, best_distance = distance;
  }
  return best;
}

// One row of eight slots for each mode number 0..8; a mode with n colours uses slots 0..n-1.
class PaletteTable {
 public:
  static constexpr int kRows = 9;
  static constexpr int kSlots = 8;
  using Row = std::array<Colour, kSlots>;

  // Callers pass mode numbers 0..8 and slots 0..7.
  Colour Get(int mode, int slot) const { return rows_[mode][slot]; }
  void Set(int mode, int slot, Colour colour) { rows_[mode][slot] = colour; }
  const Row& RowOf(int mode) const { return rows_[mode]; }

 private:
  std::array<Row, kRows> rows_{};  // all black at creation
};

// Puts a mode's default colours back into its row; mode numbers without a row change nothing.
void ResetPalette(PaletteTable& palette, int mode);

}  // namespace zarbex
