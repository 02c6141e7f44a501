// Decoding screen memory dumps, and the machine's display shape.
#include "convert/machine/screen_decoder.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "convert/machine/pixel_bits.h"
#include "convert/machine/report_error.h"
#include "convert/machine/teletext_render.h"

namespace zarbex {
namespace {

inline constexpr int kDisplayWidth = 640;
inline constexpr int kDisplayHeight = 512;

// A length of 20481 and routine "LoadBBCScreen" give "Screen dump of the wrong length (20481) in
// LoadBBCScreen().".
std::string WrongLengthReason(std::uintmax_t length, std::string_view routine) {
  return "Screen dump of the wrong length (" + std::to_string(length) + ") in " +
         std::string(routine) + "().";
}

std::string ScreenLengthDetail(const ScreenMode& screen) {
  return "A mode " + std::to_string(screen.number) + " screen is " +
         std::to_string(screen.screen_length) + " bytes.";
}

// logical[i][byte]: the logical colour of pixel i in a byte. Bits outside every colour's
// pattern (the flashing bit) are not looked at.
using LogicalTable = std::array<std::array<unsigned char, 256>, 8>;

// For each pixel position, mask gathers the bits of every colour's pattern, and a byte maps to the
// colour whose pattern equals byte & mask. With four pixels a byte, pixel 0 uses bits 7 and 3, so
// colour 2 is 0x80 and the mask is 0x88. Byte 0xA5 & 0x88 is 0x80, which is colour 2. In the
// eight-colour layout bits 7 and 6 lie outside every mask.
LogicalTable LogicalColoursFor(const ScreenMode& screen) {
  const PixelBitTable bits = PixelBitsFor(screen.pixels_per_byte);
  LogicalTable table{};
  for (int i = 0; i < screen.pixels_per_byte; ++i) {
    unsigned mask = 0;
    for (int s = 0; s < screen.colours; ++s) mask |= bits[i][s];
    for (int byte = 0; byte < 256; ++byte) {
      for (int s = 0; s < screen.colours; ++s) {
        if ((byte & mask) == bits[i][s]) table[i][byte] = static_cast<unsigned char>(s);
      }
    }
  }
  return table;
}

}  // namespace

std::unique_ptr<RasterImage> DecodeBBCScreen(std::span<const unsigned char> dump, int mode,
                                             const PaletteTable& palette) {
  const ScreenMode* screen = FindScreenMode(mode);
  if (screen == nullptr) {
    ReportError(InvalidModeReason(mode, "DecodeBBCScreen"));
    return nullptr;
  }
  // The length is checked before the walk below, which indexes dump without bounds checks.
  if (dump.size() != screen->screen_length) {
    ReportError(WrongLengthReason(dump.size(), "DecodeBBCScreen"), ScreenLengthDetail(*screen));
    return nullptr;
  }
  // A teletext dump holds character codes, not packed pixels, so it is drawn from them and the
  // palette is not used.
  if (screen->kind == ScreenKind::kTeletext) {
    auto drawn = RenderTeletext(dump);
    if (!drawn) ReportError("Unable to perform image operations in DecodeBBCScreen().");
    return drawn;
  }
  auto image = CreateBlankImage(screen->width, screen->height);
  if (!image) {
    ReportError("Unable to perform image operations in DecodeBBCScreen().");
    return nullptr;
  }
  const LogicalTable logical = LogicalColoursFor(*screen);
  // slots is indexed by logical colour, giving the Colour that this mode's palette row assigns to
  // it.
  const PaletteTable::Row& slots = palette.RowOf(mode);
  const int p = screen->pixels_per_byte;
  // The same walk as the encoder: character rows, cells left to right, 8 pixel rows a cell.
  std::size_t at = 0;
  // Each byte holds p pixels of one pixel row. Eight bytes in a row are one cell's rows top to
  // bottom, then the next cell across, then the next character row. For example, byte 9 is row r =
  // 1 of the second cell, at cx = p.
  for (int cy = 0; cy < screen->height; cy += kCharacterRowHeight) {
    for (int cx = 0; cx < screen->width; cx += p) {
      for (int r = 0; r < kCharacterRowHeight; ++r) {
        const unsigned char byte = dump[at++];
        Colour* row = image->row(cy + r) + cx;
        for (int i = 0; i < p; ++i) row[i] = slots[logical[i][byte]];
      }
    }
  }
  return image;
}

std::unique_ptr<RasterImage> DisplayShape(const RasterImage& screen, const ScreenMode& mode) {
  // The bitmap version would give none for a teletext page, since 640 is not a multiple of 480.
  if (mode.kind == ScreenKind::kTeletext) return TeletextOnDisplay(screen);
  return DisplayShape(screen);
}

std::unique_ptr<RasterImage> ScreenAsShown(const RasterImage& result, const ScreenMode& mode) {
  if (mode.kind == ScreenKind::kTeletext) return ShowTeletext(result);
  return CloneImage(result);
}

std::unique_ptr<RasterImage> DisplayShape(const RasterImage& screen) {
  // A screen 160 wide and 256 high gives across 4 and down 2. A 480-wide screen gives none,
  // because 640 % 480 is 160.
  if (kDisplayWidth % screen.width() != 0 || kDisplayHeight % screen.height() != 0) {
    return nullptr;
  }
  const int across = kDisplayWidth / screen.width();
  const int down = kDisplayHeight / screen.height();
  auto display = CreateBlankImage(kDisplayWidth, kDisplayHeight);
  if (!display) return nullptr;
  // Each display pixel copies the nearest screen pixel: row y / down, column x / across.
  for (int y = 0; y < kDisplayHeight; ++y) {
    const Colour* source = screen.row(y / down);
    Colour* row = display->row(y);
    for (int x = 0; x < kDisplayWidth; ++x) row[x] = source[x / across];
  }
  return display;
}

std::unique_ptr<RasterImage> LoadBBCScreen(const std::string& path, int mode,
                                           const PaletteTable& palette) {
  const ScreenMode* screen = FindScreenMode(mode);
  if (screen == nullptr) {
    ReportError(InvalidModeReason(mode, "LoadBBCScreen"));
    return nullptr;
  }
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // Every read failure shares this reason and differs only in its detail.
  const std::string unreadable = "Unable to read the screen file (" + path + ") in LoadBBCScreen().";
  // A pipe or a device would block the open or the read for as long as its writer pleases.
  std::error_code status_error;
  // The error_code form does not throw. If status fails or the file is missing, the code falls
  // through to fopen, which reports its own errno.
  const std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (!status_error && std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    ReportError(unreadable, std::filesystem::is_directory(status) ? "it is a folder"
                                                                   : "it is not a regular file");
    return nullptr;
  }
  // errno is cleared so that a value left by earlier calls is not reported; when fopen sets none,
  // the detail is empty.
  errno = 0;
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    ReportError(unreadable, errno != 0 ? std::strerror(errno) : "");
    return nullptr;
  }
  // One byte more than a screen tells a longer file from an exact one without reading it all.
  std::vector<unsigned char> dump(screen->screen_length + 1);
  errno = 0;
  const std::size_t length = std::fread(dump.data(), 1, dump.size(), file.get());
  if (std::ferror(file.get())) {
    ReportError(unreadable, errno != 0 ? std::strerror(errno) : "");
    return nullptr;
  }
  // This catches a shorter file and, through the extra byte, a longer one.
  if (length != screen->screen_length) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The file's size is reported when it is known and not smaller than the bytes read; otherwise
    // the bytes read are. For a 20480-byte mode and a 30000-byte file, 20481 bytes are read and
    // 30000 is reported, or 20481 if file_size fails.
    ReportError(WrongLengthReason(ec || size < length ? length : size, "LoadBBCScreen"),
                ScreenLengthDetail(*screen));
    return nullptr;
  }
  // The extra byte is dropped so that DecodeBBCScreen sees exactly screen_length bytes.
  dump.resize(length);
  return DecodeBBCScreen(dump, mode, palette);
}

}  // namespace zarbex
