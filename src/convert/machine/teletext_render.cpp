// The teletext character generator's rules, as the BBC Micro's SAA5050 applies them.
#include "convert/machine/teletext_render.h"

#include <algorithm>

#include "convert/machine/screen_mode.h"
#include "convert/machine/teletext_glyphs.h"

namespace zarbex {
namespace {

constexpr std::uint16_t kLineMask = (1u << kTeletextCellWidth) - 1;

// A row of six dots (bit x for dot x from the left) as twelve half-dots.
constexpr std::uint16_t HalfDots(unsigned dots) {
  std::uint16_t half = 0;
  for (int x = 0; x < 6; ++x) {
    if (dots & (1u << x)) half |= static_cast<std::uint16_t>(3u << (2 * x));
  }
  return half;
}

// Character rounding: each line of the frame is its dot row widened by half a dot where a
// diagonal runs to the neighbouring row (the row below on odd lines, above on even ones).
std::uint16_t RoundedLine(std::uint8_t character, int line) {
  const unsigned a = HalfDots(TeletextGlyphDots(character, line >> 1));
  const unsigned b =
      HalfDots(TeletextGlyphDots(character, (line + ((line & 1) != 0 ? 1 : -1)) >> 1));
  return static_cast<std::uint16_t>((a | ((a >> 1) & b & ~(b >> 1)) | ((a << 1) & b & ~(b << 1))) &
                                    kLineMask);
}

// The dot row bands of the sixels: rows 0-2, 3-6 and 7-9.
constexpr int BandOf(int row) { return row < 3 ? 0 : (row < 7 ? 1 : 2); }
constexpr bool LastRowOfBand(int row) { return row == 2 || row == 6 || row == 9; }

std::uint16_t SixelLine(std::uint8_t character, bool separated, int line) {
  const int row = line >> 1;
  if (separated && LastRowOfBand(row)) return 0;
  const int band = BandOf(row);
  unsigned dots = 0;
  if (character & kSixelBits[2 * band]) dots |= separated ? 0x06 : 0x07;      // dots 0-2
  if (character & kSixelBits[2 * band + 1]) dots |= separated ? 0x30 : 0x38;  // dots 3-5
  return HalfDots(dots);
}

bool IsGraphic(std::uint8_t character) { return (character & 0x20) != 0; }

// One row's walk through the character generator's state.
struct RowState {
  std::uint8_t colour = 7;
  std::uint8_t background = 0;
  bool graphics = false;
  bool separated = false;
  bool hold = false;
  bool flash = false;
  bool conceal = false;
  bool double_height = false;
  // The last graphic shown, and the set it was shown in: what a control cell shows under hold.
  std::uint8_t held = kTeletextSpace;
  TeletextSet held_set = TeletextSet::kAlphanumeric;

  TeletextSet NextSet() const {
    if (!graphics) return TeletextSet::kAlphanumeric;
    return separated ? TeletextSet::kSeparated : TeletextSet::kContiguous;
  }
};

// Walks one row; whether it holds a double-height code.
bool DecodeRow(std::span<const std::uint8_t> bytes, bool lower_half, FlashPhase phase,
               std::span<TeletextCell> cells) {
  RowState s;
  bool has_double = false;
  for (int column = 0; column < kTeletextColumns; ++column) {
    std::uint8_t data = bytes[column] & 0x7F;
    const bool was_double = s.double_height;
    const std::uint8_t was_colour = s.colour;
    // Set-after codes leave the cell they stand in as it was; set-at codes change it too.
    TeletextSet set = s.NextSet();
    bool flashing = s.flash;
    bool concealed = s.conceal;
    if (data < kTeletextSpace) {
      const bool was_graphics = s.graphics;
      const bool was_hold = s.hold;
      switch (data) {
        case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
          s.graphics = false;
          s.colour = data;
          s.conceal = false;
          break;
        case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16: case 0x17:
          s.graphics = true;
          s.colour = data & 7;
          s.conceal = false;
          break;
        case kFlash: s.flash = true; break;
        case kSteady: s.flash = false; break;
        case kNormalHeight: s.double_height = false; break;
        case kDoubleHeight:
          s.double_height = true;
          has_double = true;
          break;
        case kConceal: s.conceal = true; break;
        case kContiguous: s.separated = false; break;
        case kSeparated: s.separated = true; break;
        case kBlackBackground: s.background = 0; break;
        case kNewBackground: s.background = s.colour; break;
        case kHoldGraphics: s.hold = true; break;
        case kReleaseGraphics: s.hold = false; break;
        default: break;  // no effect at level 1: the cell is a space
      }
      // Hold shows the held graphic in the cell where it starts and where it is released; a
      // change of height shows a space instead.
      if (was_graphics && (was_hold || s.hold) && s.double_height == was_double) {
        data = s.held;
        set = s.held_set;
      } else {
        s.held = kTeletextSpace;
        data = kTeletextSpace;
      }
    } else if (s.graphics) {
      // Blast-through capitals (bit 5 clear) neither replace the held graphic nor clear it.
      if (IsGraphic(data)) {
        s.held = data;
        s.held_set = set;
      }
    } else {
      s.held = kTeletextSpace;
    }
    if (!s.flash) flashing = false;  // steady is set-at, flash set-after
    if (s.conceal) concealed = true;  // conceal is set-at; a colour code reveals after itself

    TeletextCell& cell = cells[column];
    cell.character = data;
    cell.set = set;
    cell.foreground = was_colour;
    cell.background = s.background;
    cell.height = !was_double ? TeletextHeight::kNormal
                              : (lower_half ? TeletextHeight::kDoubleBottom
                                            : TeletextHeight::kDoubleTop);
    cell.flashing = flashing;
    cell.hidden = concealed || (flashing && phase == FlashPhase::kOff) ||
                  (lower_half && !s.double_height);
  }
  return has_double;
}

}  // namespace

TeletextPage DecodeTeletext(std::span<const std::uint8_t, kTeletextBytes> memory,
                            FlashPhase phase) {
  TeletextPage page;
  bool lower_half = false;
  for (int row = 0; row < kTeletextRows; ++row) {
    const std::size_t at = static_cast<std::size_t>(row) * kTeletextColumns;
    const bool has_double =
        DecodeRow(memory.subspan(at, kTeletextColumns), lower_half, phase,
                  std::span(page).subspan(at, kTeletextColumns));
    // The row after a row with double height shows the lower halves; the one after that is
    // a top row again, whatever it holds.
    lower_half = !lower_half && has_double;
  }
  return page;
}

std::array<TeletextCell, kTeletextColumns> DecodeTeletextRow(
    std::span<const std::uint8_t, kTeletextColumns> bytes, bool lower_half, FlashPhase phase) {
  std::array<TeletextCell, kTeletextColumns> cells;
  DecodeRow(bytes, lower_half, phase, cells);
  return cells;
}

std::uint16_t TeletextGlyphLine(std::uint8_t character, TeletextSet set, int line) {
  if (line < 0 || line >= kTeletextCellHeight || character < kTeletextSpace || character > 0x7F) {
    return 0;
  }
  if (set != TeletextSet::kAlphanumeric && IsGraphic(character)) {
    return SixelLine(character, set == TeletextSet::kSeparated, line);
  }
  return RoundedLine(character, line);
}

std::uint16_t TeletextCellLine(const TeletextCell& cell, int line) {
  if (cell.hidden) return 0;
  switch (cell.height) {
    case TeletextHeight::kDoubleTop: line >>= 1; break;
    case TeletextHeight::kDoubleBottom: line = (line >> 1) + kTeletextCellHeight / 2; break;
    case TeletextHeight::kNormal: break;
  }
  return TeletextGlyphLine(cell.character, cell.set, line);
}

std::unique_ptr<RasterImage> RenderTeletext(const TeletextPage& page) {
  auto image = CreateBlankImage(kTeletextWidth, kTeletextHeight);
  if (!image) return nullptr;
  for (int row = 0; row < kTeletextRows; ++row) {
    for (int column = 0; column < kTeletextColumns; ++column) {
      const TeletextCell& cell = page[static_cast<std::size_t>(row) * kTeletextColumns + column];
      const Colour fg = FixedColours[cell.foreground & 7];
      const Colour bg = FixedColours[cell.background & 7];
      for (int line = 0; line < kTeletextCellHeight; ++line) {
        const std::uint16_t lit = TeletextCellLine(cell, line);
        Colour* out = image->row(row * kTeletextCellHeight + line) + column * kTeletextCellWidth;
        for (int k = 0; k < kTeletextCellWidth; ++k) out[k] = (lit >> k) & 1 ? fg : bg;
      }
    }
  }
  return image;
}

std::unique_ptr<RasterImage> RenderTeletext(std::span<const std::uint8_t> memory,
                                            FlashPhase phase) {
  if (memory.size() != kTeletextBytes) return nullptr;
  return RenderTeletext(
      DecodeTeletext(std::span<const std::uint8_t, kTeletextBytes>(memory.data(), kTeletextBytes),
                     phase));
}

std::unique_ptr<RasterImage> TeletextOnDisplay(const RasterImage& drawn) {
  auto display = CreateBlankImage(drawn.width(), kDisplayLines);
  if (!display) return nullptr;
  PasteImage(*display, drawn, 0, kTeletextTop);
  return display;
}

std::unique_ptr<RasterImage> TeletextCodeImage(std::span<const std::uint8_t> memory) {
  if (memory.size() != kTeletextBytes) return nullptr;
  auto codes = CreateBlankImage(kTeletextColumns, kTeletextRows);
  if (!codes) return nullptr;
  std::copy(memory.begin(), memory.end(), codes->pixels());
  return codes;
}

std::vector<std::uint8_t> TeletextMemoryOf(const RasterImage& codes) {
  std::vector<std::uint8_t> memory(codes.pixel_count());
  for (std::size_t k = 0; k < memory.size(); ++k) memory[k] = codes.pixels()[k] & 0xFF;
  return memory;
}

std::unique_ptr<RasterImage> ShowTeletext(const RasterImage& codes) {
  if (codes.width() != kTeletextColumns || codes.height() != kTeletextRows) return nullptr;
  const auto drawn = RenderTeletext(TeletextMemoryOf(codes));
  return drawn ? TeletextOnDisplay(*drawn) : nullptr;
}

}  // namespace zarbex
