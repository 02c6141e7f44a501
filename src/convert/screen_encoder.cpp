// Encoding images as BBC screen memory, and writing the dump with its .inf catalogue file.
#include "convert/screen_encoder.h"

#include <array>
#include <new>
#include <span>

#include "convert/bbc_name.h"
#include "convert/file_name.h"
#include "convert/file_writer.h"
#include "convert/report_error.h"

namespace zarbex {
namespace {

// Where the bits of a logical colour go in a byte, most significant colour bit first, for the
// leftmost pixel; pixel i of the byte uses the same positions moved i bits down. In the
// eight-colour layout the machine's fourth (flashing) bit is left clear, so bits 7 and 6 are 0.
struct BitPlan {
  int colour_bits;
  std::array<int, 3> positions;
};

constexpr BitPlan PlanFor(int pixels_per_byte) {
  switch (pixels_per_byte) {
    case 8: return {1, {7, 0, 0}};
    case 4: return {2, {7, 3, 0}};
    default: return {3, {5, 3, 1}};
  }
}

// contribution[i][s]: the bits pixel i sets for logical colour s.
using ContributionTable = std::array<std::array<unsigned char, 8>, 8>;

ContributionTable ContributionsFor(int pixels_per_byte) {
  const BitPlan plan = PlanFor(pixels_per_byte);
  ContributionTable table{};
  for (int i = 0; i < pixels_per_byte; ++i) {
    for (int s = 0; s < 8; ++s) {
      unsigned bits = 0;
      for (int b = 0; b < plan.colour_bits; ++b) {
        const int colour_bit = plan.colour_bits - 1 - b;
        if ((s >> colour_bit) & 1) bits |= 1u << (plan.positions[b] - i);
      }
      table[i][s] = static_cast<unsigned char>(bits);
    }
  }
  return table;
}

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
  const ContributionTable contribution = ContributionsFor(p);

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
