// The screen modes, the machine's eight fixed colours, and the per-mode palette table.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "convert/machine/display_area.h"
#include "convert/machine/teletext_render.h"
#include "imaging/colour.h"
#include "imaging/raster_image.h"

namespace zarbex {

// How a mode's screen memory makes its picture.
enum class ScreenKind {
  kBitmap,    // pixels packed into bytes, each the number of a palette slot
  kTeletext,  // a byte a character cell, drawn by the teletext character generator
};

// Everything the conversion, the screen encoder and the boot disc need to know of a mode.
struct ScreenMode {
  const char* label;         // as shown in the window's mode list
  int number;                // the machine's mode number
  int width;                 // pixels across
  int height;                // pixel rows
  int colours;               // logical colours: 2, 4 or 8
  int preview_scaling;       // ScaleMode for the 320 x 256 preview
  int pixels_per_byte;       // 8, 4 or 2 in screen memory
  int cells_per_row;         // character cells across: 80 or 40
  unsigned load_address;     // where the screen starts: 0x3000 or 0x5800
  unsigned screen_length;    // bytes of screen memory: 0x5000 or 0x2800
  int basic_mode;            // the MODE that sets the screen up: mode 8 has none of its own
  int video_control;         // the video control register value to set after MODE, or 0
  ScreenKind kind;
  // The grid a picture is converted at (a bitmap mode's own pixels; for teletext, cells of
  // 2 x 2 display units), and the display lines the screen covers, from area_top down.
  int grid_width;
  int grid_height;
  int area_top;
  int area_lines;
};

// Mode 8 is MODE 5's screen shown at two pixels a byte: the slow clock with the 2 MHz pixel rate
// (bits 3-2 clear) and MODE 2's cursor bits, &E0 (boot_disc.cpp gives the register's bits).
// Mode 7's screen is its 40 x 25 character cells, a byte each, at &7C00; only 1000 of the 1024
// bytes there show. In list order.
inline constexpr std::array<ScreenMode, 7> ModeTable = {{
    {"Mode 0", 0, 640, 256, 2, Smooth, 8, 80, 0x3000, 0x5000, 0, 0, ScreenKind::kBitmap, 640,
     256, 0, kDisplayLines},
    {"Mode 1", 1, 320, 256, 4, Raw, 4, 80, 0x3000, 0x5000, 1, 0, ScreenKind::kBitmap, 320, 256,
     0, kDisplayLines},
    {"Mode 2", 2, 160, 256, 8, Raw, 2, 80, 0x3000, 0x5000, 2, 0, ScreenKind::kBitmap, 160, 256,
     0, kDisplayLines},
    {"Mode 4", 4, 320, 256, 2, Raw, 8, 40, 0x5800, 0x2800, 4, 0, ScreenKind::kBitmap, 320, 256,
     0, kDisplayLines},
    {"Mode 5", 5, 160, 256, 4, Raw, 4, 40, 0x5800, 0x2800, 5, 0, ScreenKind::kBitmap, 160, 256,
     0, kDisplayLines},
    {"Mode 8", 8, 80, 256, 8, Raw, 2, 40, 0x5800, 0x2800, 5, 0xE0, ScreenKind::kBitmap, 80, 256,
     0, kDisplayLines},
    {"Mode 7", 7, kTeletextColumns, kTeletextRows, 8, Smooth, 1, kTeletextColumns, 0x7C00,
     kTeletextBytes, 7, 0, ScreenKind::kTeletext, kDisplayUnits / 2, kTeletextHeight / 2,
     kTeletextTop, kTeletextHeight},
}};

// The bitmap modes alone, in list order: the screens made of pixels of palette slots.
inline constexpr std::array<ScreenMode, 6> BitmapModeTable = [] {
  std::array<ScreenMode, 6> modes{};
  std::size_t count = 0;
  for (const ScreenMode& mode : ModeTable) {
    if (mode.kind == ScreenKind::kBitmap) modes[count++] = mode;
  }
  return modes;
}();

// Every bitmap screen is 32 character rows of 8 pixel rows.
inline constexpr int kCharacterRowHeight = 8;

// The row for a mode number, or none for 3, 6 and numbers outside the table.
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

  bool operator==(const PaletteTable&) const = default;

 private:
  std::array<Row, kRows> rows_{};  // all black at creation
};

// Puts a mode's default colours back into its row; mode numbers without a row, and mode 7,
// whose colours are set by its control codes, change nothing.
void ResetPalette(PaletteTable& palette, int mode);

// A table with every mode's defaults, as a run starts.
PaletteTable DefaultPaletteTable();

// The reason a routine reports for a mode number without a screen mode:
// "Invalid screen mode parameter passed (3) in RemapImage().".
std::string InvalidModeReason(int mode, std::string_view routine);

}  // namespace zarbex
