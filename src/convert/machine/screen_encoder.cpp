// Encoding images as BBC screen memory, and the .inf catalogue line that goes with a dump.
#include "convert/machine/screen_encoder.h"

#include <new>
#include <span>

#include "convert/machine/bbc_name.h"
#include "convert/machine/file_name.h"
#include "convert/machine/pixel_bits.h"
#include "convert/machine/report_error.h"
#include "convert/machine/teletext_render.h"

namespace zarbex {
namespace {

std::string SixHexDigits(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(6, '0');
  for (int i = 5; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

}  // namespace

std::optional<std::vector<unsigned char>> EncodeBBCScreen(const RasterImage& image, int mode,
                                                          const PaletteTable& palette) {
  const ScreenMode* screen = FindScreenMode(mode);
  if (screen == nullptr) return std::nullopt;
  if (screen->kind == ScreenKind::kTeletext) {
    // The image holds the bytes themselves, a cell a pixel, row by row.
    try {
      return TeletextMemoryOf(image);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }
  const int p = screen->pixels_per_byte;
  const int n = screen->colours;
  const PaletteTable::Row& slots = palette.RowOf(mode);
  const PixelBitTable contribution = PixelBitsFor(p);

  const int width = image.width(), height = image.height();
  // Partial cells at the right and bottom edges are stored whole.
  const std::size_t cells_across = (width + p - 1) / p;
  const std::size_t character_rows = (height + kCharacterRowHeight - 1) / kCharacterRowHeight;
  std::vector<unsigned char> dump;
  try {
    dump.resize(character_rows * cells_across * kCharacterRowHeight);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }

  // The first equal slot gives the logical colour; InvalidColour stands for a position
  // outside the image, and a colour equal to no slot is stored as 0.
  const auto logical_colour = [&](Colour c) {
    for (int s = 0; s < n; ++s) {
      if (slots[s] == c) return s;
    }
    return 0;
  };

  std::size_t at = 0;
  for (int cy = 0; cy < height; cy += kCharacterRowHeight) {
    for (int cx = 0; cx < width; cx += p) {
      for (int r = 0; r < kCharacterRowHeight; ++r) {
        const int y = cy + r;
        unsigned char byte = 0;
        for (int i = 0; i < p; ++i) {
          const int x = cx + i;
          const Colour c = (x < width && y < height) ? image.row(y)[x] : InvalidColour;
          byte |= contribution[i][logical_colour(c)];
        }
        dump[at++] = byte;
      }
    }
  }
  return dump;
}

std::string CatalogueLine(std::string_view path, int mode) {
  const ScreenMode* screen = FindScreenMode(mode);
  if (screen == nullptr) return {};
  // The machine's names are single bytes, so the cut and the upper-casing work on the
  // Windows-1252 form of the name, never on its UTF-8 bytes.
  std::string name = ToWindowsLatin1(FileNamePart(path));
  std::erase(name, ' ');
  // A newline or a tab in a file name would break the one-line file: control bytes go the way
  // of the other bytes the machine cannot show.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = kUnmappableNameByte;
  }
  if (name.size() > 7) name.resize(7);
  std::string line = UpperCaseBytes("$." + name);
  line.resize(10, ' ');
  return line + SixHexDigits(screen->load_address) + " 000000 " +
         SixHexDigits(screen->screen_length);
}

}  // namespace zarbex
