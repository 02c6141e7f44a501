// The straightforward converter: nearest colours by RGB distance, codes where colours change.
#include "teletext_baseline.h"

#include <deque>
#include <limits>

#include "convert/machine/screen_mode.h"
#include "convert/machine/teletext_render.h"

namespace zarbex {
namespace {

int Distance(Colour a, Colour b) {
  const int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

struct Wanted {
  int fg = 7, bg = 0;
  std::array<Colour, 6> sixels{};
};

// The glyph showing each sixel in the nearer of the two colours.
std::uint8_t GlyphFor(const std::array<Colour, 6>& sixels, int fg, int bg) {
  unsigned lit = 0;
  for (int s = 0; s < 6; ++s) {
    if (Distance(sixels[s], FixedColours[fg]) < Distance(sixels[s], FixedColours[bg]))
      lit |= 1u << s;
  }
  return GraphicsCharacter(lit);
}

}  // namespace

std::vector<std::uint8_t> BaselineTeletext(const RasterImage& picture) {
  const auto sixels = ScaledCopy(picture, 2 * kTeletextColumns, 3 * kTeletextRows, Smooth);
  std::vector<std::uint8_t> memory(kTeletextBytes, kTeletextSpace);
  if (!sixels) return memory;
  for (int row = 0; row < kTeletextRows; ++row) {
    int fg = 0, bg = 0;  // fg 0: the alphanumerics a row starts in
    std::deque<std::uint8_t> pending;
    for (int column = 0; column < kTeletextColumns; ++column) {
      Wanted cell;
      for (int s = 0; s < 6; ++s) cell.sixels[s] = sixels->row(3 * row + s / 2)[2 * column + s % 2];
      // The best pair of colours for the six sixels.
      int best = std::numeric_limits<int>::max(), a = 0, b = 0;
      for (int x = 0; x < 8; ++x) {
        for (int y = x; y < 8; ++y) {
          int error = 0;
          for (const Colour c : cell.sixels) {
            error += std::min(Distance(c, FixedColours[x]), Distance(c, FixedColours[y]));
          }
          if (error < best) best = error, a = x, b = y;
        }
      }
      // Graphics have no black foreground; otherwise keep the background there is.
      if (a == b && a != 0) {
        cell.bg = bg, cell.fg = a;  // one colour: a solid graphic on the background there is
      } else if (a == 0 || b == bg) {
        cell.bg = a, cell.fg = b;
      } else {
        cell.bg = b, cell.fg = a;
      }
      if (cell.fg == 0) cell.fg = fg == 0 ? 7 : fg;
      if (pending.empty() && cell.bg != bg) {
        if (cell.bg == 0) {
          pending.push_back(0x80 | kBlackBackground);
        } else {
          pending.push_back(static_cast<std::uint8_t>(0x90 + cell.bg));
          pending.push_back(0x80 | kNewBackground);
        }
      }
      if (pending.empty() && cell.fg != fg)
        pending.push_back(static_cast<std::uint8_t>(0x90 + cell.fg));
      std::uint8_t& out = memory[row * kTeletextColumns + column];
      if (!pending.empty()) {
        out = pending.front();
        pending.pop_front();
        const int code = out & 0x7F;
        if (code > kGraphicsColour && code < kGraphicsColour + 8) fg = code - kGraphicsColour;
        if (code == kBlackBackground) bg = 0;
        if (code == kNewBackground) bg = fg;
        continue;
      }
      out = GlyphFor(cell.sixels, fg, bg);
    }
  }
  return memory;
}

}  // namespace zarbex
