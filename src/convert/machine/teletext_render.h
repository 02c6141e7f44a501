// Mode 7's teletext screen as the machine shows it: the character generator's rules for the
// control codes, its glyphs and block graphics, drawn at the display's own lines.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "convert/machine/display_area.h"
#include "imaging/raster_image.h"

namespace zarbex {

inline constexpr int kTeletextColumns = 40;
inline constexpr int kTeletextRows = 25;
inline constexpr int kTeletextBytes = kTeletextColumns * kTeletextRows;

// A character cell as drawn: six dots across, each two half-dots wide so that the character
// rounding between dot rows shows; ten lines a field, interlaced into twenty a frame.
inline constexpr int kTeletextCellWidth = 12;
inline constexpr int kTeletextCellHeight = 20;
inline constexpr int kTeletextWidth = kTeletextColumns * kTeletextCellWidth;    // 480
inline constexpr int kTeletextHeight = kTeletextRows * kTeletextCellHeight;     // 500

// The screen spans the display's width and the first 500 of its 512 lines: its 25 rows of 20
// lines start where the graphics modes' 256 rows start (one character cell further right).
inline constexpr int kTeletextTop = 0;

// The control codes, 0x00..0x1F; the character generator sees seven bits, so each also acts
// with bit 7 set (0x91 is graphics red, as 0x11 is).
enum TeletextCode : std::uint8_t {
  kAlphaColour = 0x00,     // + colour 1..7: alphanumerics in that colour, from the next cell
  kFlash = 0x08,           // from the next cell
  kSteady = 0x09,          // from this cell
  kNormalHeight = 0x0C,    // from this cell
  kDoubleHeight = 0x0D,    // from the next cell
  kGraphicsColour = 0x10,  // + colour 1..7: graphics in that colour, from the next cell
  kConceal = 0x18,         // from this cell, until the next colour code
  kContiguous = 0x19,
  kSeparated = 0x1A,
  kBlackBackground = 0x1C,  // from this cell
  kNewBackground = 0x1D,    // the foreground colour becomes the background, from this cell
  kHoldGraphics = 0x1E,     // control cells show the last graphic, from this cell
  kReleaseGraphics = 0x1F,  // from the next cell
};

inline constexpr std::uint8_t kTeletextSpace = 0x20;

enum class TeletextSet : std::uint8_t {
  kAlphanumeric,
  kContiguous,  // block graphics; 0x40..0x5F still draw their alphanumeric glyphs
  kSeparated,   // the same with the sixels shrunk apart
};

enum class TeletextHeight : std::uint8_t {
  kNormal,
  kDoubleTop,     // the top half of the glyph over both lines of the cell
  kDoubleBottom,  // the bottom half: in the row after one with double height
};

// How one character cell shows. A control cell shows a space, or under hold the held graphic.
struct TeletextCell {
  std::uint8_t character = kTeletextSpace;  // 0x20..0x7F
  TeletextSet set = TeletextSet::kAlphanumeric;
  std::uint8_t foreground = 7;  // FixedColours indices
  std::uint8_t background = 0;
  TeletextHeight height = TeletextHeight::kNormal;
  // Only the background shows: concealed, flashing in its off phase, or a cell of normal
  // height in the lower row of double height.
  bool hidden = false;
  bool flashing = false;

  bool operator==(const TeletextCell&) const = default;
};

using TeletextPage = std::array<TeletextCell, kTeletextBytes>;

// Flashing cells show in the on phase, or only their background in the off phase.
enum class FlashPhase { kOn, kOff };

// How every cell of 1000 bytes of screen memory shows, row by row. Each row starts in white
// alphanumerics on black, contiguous, released, steady, revealed and of normal height.
TeletextPage DecodeTeletext(std::span<const std::uint8_t, kTeletextBytes> memory,
                            FlashPhase phase = FlashPhase::kOn);

// One row's cells from its 40 bytes; `lower_half` when the row above it had double height.
std::array<TeletextCell, kTeletextColumns> DecodeTeletextRow(
    std::span<const std::uint8_t, kTeletextColumns> bytes, bool lower_half = false,
    FlashPhase phase = FlashPhase::kOn);

// The lit half-dots of one of a glyph's 20 lines: bit k is half-dot k from the left. Graphics
// (0x20..0x3F and 0x60..0x7F in a graphics set) are sixels of 2 x 3: columns of three dots,
// bands of 3, 4 and 3 dot rows (6, 8 and 6 lines); separated, each sixel loses its left dot
// and its bottom dot row. Other glyphs are the alphanumeric ones, with character rounding.
std::uint16_t TeletextGlyphLine(std::uint8_t character, TeletextSet set, int line);

// The lit half-dots of one of the cell's 20 lines as it shows: height and hiding applied.
std::uint16_t TeletextCellLine(const TeletextCell& cell, int line);

// The page drawn: 480 x 500, each pixel the FixedColours colour it shows. None when the
// picture cannot be had.
std::unique_ptr<RasterImage> RenderTeletext(const TeletextPage& page);

// Screen memory drawn; anything but 1000 bytes gives none.
std::unique_ptr<RasterImage> RenderTeletext(std::span<const std::uint8_t> memory,
                                            FlashPhase phase = FlashPhase::kOn);

// The drawn page on the whole display, 480 x 512: the lines below the screen black.
std::unique_ptr<RasterImage> TeletextOnDisplay(const RasterImage& drawn);

// A teletext screen at its mode's grid, as a result or a dump carries it: 40 x 25 pixels, each
// pixel's value the byte of screen memory at that cell. None unless 1000 bytes are given.
std::unique_ptr<RasterImage> TeletextCodeImage(std::span<const std::uint8_t> memory);

// The bytes of such an image, row by row: the low byte of each pixel's value.
std::vector<std::uint8_t> TeletextMemoryOf(const RasterImage& codes);

// A code image as the display shows it (TeletextOnDisplay of its page drawn); none when it is
// not 40 x 25 or the picture cannot be had.
std::unique_ptr<RasterImage> ShowTeletext(const RasterImage& codes);

// A sixel bit of a graphics character: 0 and 1 the top band's left and right, 2 and 3 the
// middle's, 4 and 5 the bottom's.
inline constexpr std::array<std::uint8_t, 6> kSixelBits = {0x01, 0x02, 0x04, 0x08, 0x10, 0x40};

// The graphics character with the given sixels lit (bit k of `sixels` for sixel k).
constexpr std::uint8_t GraphicsCharacter(unsigned sixels) {
  std::uint8_t character = kTeletextSpace;
  for (int k = 0; k < 6; ++k) {
    if (sixels & (1u << k)) character |= kSixelBits[k];
  }
  return character;
}

}  // namespace zarbex
