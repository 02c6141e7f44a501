// Encoding images as BBC screen memory, and writing the dump with its .inf catalogue file.
#include "convert/screen_encoder.h"

#include <new>
#include <span>

#include "convert/bbc_name.h"
#include "convert/file_name.h"
#include "convert/file_writer.h"
#include "convert/pixel_bits.h"
#include "convert/report_error.h"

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
  if (name.size() > 7) name.resize(7);
  std::string line = UpperCaseBytes("$." + name);
  line.resize(10, ' ');
  return line + SixHexDigits(screen->load_address) + " 000000 " +
         SixHexDigits(screen->screen_length);
}

bool WriteBBCScreen(const RasterImage& image, int mode, const PaletteTable& palette,
                    const std::string& path) {
  // Checked before any file is touched, so a bad mode never costs the user an earlier file.
  if (FindScreenMode(mode) == nullptr) {
    ReportError(InvalidModeReason(mode, "SaveBBCScreen"));
    return false;
  }
  const std::optional<std::vector<unsigned char>> dump = EncodeBBCScreen(image, mode, palette);
  if (!dump) {
    ReportError("Unable to perform image operations in WriteBBCScreen().");
    return false;
  }
  std::string error;
  if (!WriteFileReplacing(path, *dump, &error)) {
    // No catalogue file without its dump.
    ReportError(error + " in WriteBBCScreen().");
    return false;
  }
  const std::string line = CatalogueLine(path, mode);
  const std::span<const unsigned char> line_bytes(
      reinterpret_cast<const unsigned char*>(line.data()), line.size());
  if (!WriteFileReplacing(path + ".inf", line_bytes, &error)) {
    ReportError(error + " in WriteBBCScreen().");
    return false;
  }
  return true;
}

void SaveBBCScreen(const RasterImage* image, int mode, const PaletteTable& palette,
                   const SavePathRequester& ask_path) {
  if (image == nullptr || !ask_path) return;
  const std::string path = ask_path();
  if (path.empty()) return;
  WriteBBCScreen(*image, mode, palette, path);
}

}  // namespace zarbex
