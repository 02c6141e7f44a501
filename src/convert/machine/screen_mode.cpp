// Default palettes.
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// Indices into FixedColours for slots 0..n-1 of each mode's default row.
constexpr std::array<int, 2> kTwoColours = {0, 7};            // black, white
constexpr std::array<int, 4> kFourColours = {0, 1, 3, 7};     // black, red, yellow, white
constexpr std::array<int, 8> kEightColours = {0, 1, 2, 3, 4, 5, 6, 7};

// Writes slots 0..N-1 of the mode's row from FixedColours at the listed indices; slots N..7 keep
// what they held, so mode 0's reset touches only slots 0 and 1.
template <std::size_t N>
void WriteDefaults(PaletteTable& palette, int mode, const std::array<int, N>& indices) {
  for (std::size_t slot = 0; slot < N; ++slot) {
    palette.Set(mode, static_cast<int>(slot), FixedColours[indices[slot]]);
  }
}

}  // namespace

PaletteTable DefaultPaletteTable() {
  PaletteTable palette;
  // Modes 3, 6 and 7 get nothing from ResetPalette, so their rows keep the table's initial values.
  for (int mode = 0; mode < PaletteTable::kRows; ++mode) ResetPalette(palette, mode);
  return palette;
}

std::string InvalidModeReason(int mode, std::string_view routine) {
  return "Invalid screen mode parameter passed (" + std::to_string(mode) + ") in " +
         std::string(routine) + "().";
}

void ResetPalette(PaletteTable& palette, int mode) {
  const ScreenMode* row = FindScreenMode(mode);
  // Mode 7 is the only teletext row, so this leaves it alone.
  if (row == nullptr || row->kind != ScreenKind::kBitmap) return;
  switch (row->colours) {
    case 2: WriteDefaults(palette, mode, kTwoColours); break;
    case 4: WriteDefaults(palette, mode, kFourColours); break;
    // Modes 2 and 8, the eight-colour rows, come here and take the fixed colours in index order.
    default: WriteDefaults(palette, mode, kEightColours); break;
  }
}

}  // namespace zarbex
