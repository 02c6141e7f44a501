// The boot disc: the screen file, the !BOOT text that shows it, and the disc title.
#include "convert/files/boot_disc.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "convert/dither/colour_distance.h"
#include "convert/files/disc_image.h"
#include "convert/files/file_identity.h"
#include "convert/files/file_writer.h"
#include "convert/files/output_plan.h"
#include "convert/machine/bbc_name.h"
#include "convert/machine/file_name.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_encoder.h"

namespace zarbex {
namespace {

// !BOOT is typed by *EXEC at the BASIC prompt after SHIFT+BREAK, one line at a time, and every
// line is echoed on the screen before it runs. So:
// - MODE comes first: it clears whatever the boot left on the screen.
// - Mode 8 has no MODE number of its own: MODE 5 sets up the 10K screen at &5800 with 40 bytes
//   a line, and *FX154 (OSBYTE 154, which writes the video control register and the OS copy of
//   it; a direct write to &FE20 would be undone by the OS's flash timer, which rewrites the
//   register from that copy) changes how the bytes are shown. The register's bits:
//   7-5 cursor width, 4 clock (1 = 2MHz, 80 bytes a line; 0 = 1MHz, 40 bytes), 3-2 pixel
//   rate (00 = 2MHz .. 11 = 16MHz, the "characters per line" 10/20/40/80), 1 teletext,
//   0 flash. MODE 5 is &C4 (slow clock, 4MHz pixels: 4 pixels a byte). Two pixels a byte at
//   the slow clock need the 2MHz pixel rate, 00; cursor bits 111 as in MODE 2 (&F4) give &E0.
//   Bits 7-5 only size the cursor, which is switched off anyway.
// - The cursor is switched off (VDU 23,1,0;0;0;0;) before the picture arrives.
// - Every logical colour gets its physical colour. In modes 0-5 VDU 19,l,p,0,0,0 does it and
//   the OS programs every palette entry that shows logical colour l. In mode 8 the OS still
//   believes it is in MODE 5, so VDU 19 would set the entries of a four-colour mode; all
//   sixteen entries are written with *FX155 instead (see Mode8PaletteValue).
// - The screen is loaded and BASIC then loops on the same line, so no prompt and no echo of a
//   further line is drawn over the picture; ESCAPE or BREAK ends it. OSCLI (BASIC II and later)
//   lets *LOAD share the line with the loop. The file's load address is the I/O processor's
//   (&FFFF5800 or &FFFF3000), so *LOAD reaches screen memory with a second processor too.
// The echoed lines fill at most 21 of the 32 text rows, so the screen never scrolls (which would
// move the screen start and shift the loaded picture), and the load then covers them.

// OSBYTE 155's value for palette entry e (0..15) showing a physical colour: 16 x e + the
// physical colour. The ULA register wants the physical colour EOR 7, and OS 1.20's OSBYTE 155
// applies that EOR itself before writing &FE21 (VDU 19 writes through the same routine), so the
// value passed is not inverted.
int Mode8PaletteValue(int entry, int physical) { return 16 * entry + physical; }

// In the eight-colour dump pixel i of a byte sets bits 7-i (always 0), 5-i, 3-i and 1-i to
// bits 3..0 of its logical colour; the ULA reads bits 7, 5, 3, 1 (then 6, 4, 2, 0) as the four
// bits of the palette entry, so the entry of a pixel is its logical colour, 0..7. Entries 8..15
// are never shown; they repeat 0..7 so that any pixel with the top bit set still shows its
// colour rather than the flashing defaults.
int Mode8EntryColour(int entry, const std::vector<int>& palette) { return palette[entry & 7]; }

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\r';
  return text;
}

std::string Decimal(int n) { return std::to_string(n); }

bool IsPhysicalColour(int c) { return c >= 0 && c <= 7; }

// Mode 7 screens are saved as dumps; their discs are not made yet.
constexpr const char* kNoTeletextDiscs =
    "Mode 7 screens cannot be put on a disc yet: save the screen instead.";

}  // namespace

std::vector<int> PhysicalColoursFor(const PaletteTable& palette, int mode) {
  const ScreenMode* row = FindScreenMode(mode);
  if (row == nullptr) return {};
  std::vector<int> physical;
  for (int slot = 0; slot < row->colours; ++slot) {
    physical.push_back(NearestFixedColour(palette.Get(mode, slot)));
  }
  return physical;
}

std::string DiscTitleFor(std::string_view path) {
  std::string name = ToWindowsLatin1(FileNamePart(path));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name = UpperCaseBytes(name);
  for (char& c : name) {
    if (c < 0x20 || c > 0x7E) c = kUnmappableNameByte;
  }
  return name.substr(0, kDfsTitleLength);
}

std::string BootText(int mode, const std::vector<int>& palette) {
  const ScreenMode* row = FindScreenMode(mode);
  if (row == nullptr || row->kind != ScreenKind::kBitmap ||
      static_cast<int>(palette.size()) != row->colours ||
      !std::all_of(palette.begin(), palette.end(), IsPhysicalColour)) {
    return {};
  }
  std::vector<std::string> lines;
  lines.push_back("MODE " + Decimal(row->basic_mode));
  if (row->video_control != 0) lines.push_back("*FX154," + Decimal(row->video_control));
  lines.push_back("VDU 23,1,0;0;0;0;");
  // VDU 19 works from the mode the OS believes it is in; a mode it does not know (mode 8) has
  // its palette entries written directly.
  if (row->basic_mode != mode) {
    for (int entry = 0; entry < 16; ++entry) {
      lines.push_back("*FX155," +
                      Decimal(Mode8PaletteValue(entry, Mode8EntryColour(entry, palette))));
    }
  } else {
    for (int logical = 0; logical < static_cast<int>(palette.size()); ++logical) {
      lines.push_back("VDU 19," + Decimal(logical) + "," + Decimal(palette[logical]) + ",0,0,0");
    }
  }
  lines.push_back(std::string("OSCLI \"LOAD $.") + kScreenFileName + "\":REPEAT UNTIL FALSE");
  return Join(lines);
}

bool CheckScreenContents(int mode, const std::vector<unsigned char>& screen,
                         const std::vector<int>& palette, std::string_view routine) {
  const std::string in = " in " + std::string(routine) + "().";
  const ScreenMode* row = FindScreenMode(mode);
  if (!row) {
    ReportError(InvalidModeReason(mode, routine));
    return false;
  }
  if (row->kind != ScreenKind::kBitmap) {
    ReportError(InvalidModeReason(mode, routine), kNoTeletextDiscs);
    return false;
  }
  if (screen.size() != row->screen_length) {
    ReportError("Screen dump of the wrong length (" + std::to_string(screen.size()) + ")" + in);
    return false;
  }
  if (static_cast<int>(palette.size()) != row->colours) {
    ReportError("Wrong number of palette colours (" + std::to_string(palette.size()) + ")" + in);
    return false;
  }
  for (int physical : palette) {
    if (!IsPhysicalColour(physical)) {
      ReportError("Physical colour out of range (" + Decimal(physical) + ")" + in);
      return false;
    }
  }
  return true;
}

std::optional<std::vector<unsigned char>> MakeBootDisc(const BootDiscContents& contents) {
  if (!CheckScreenContents(contents.mode, contents.screen, contents.palette, "MakeBootDisc")) {
    return std::nullopt;
  }
  const ScreenMode* screen = FindScreenMode(contents.mode);
  const std::string text = BootText(contents.mode, contents.palette);
  DfsDisc disc;
  disc.title = contents.title;
  disc.boot_option = BootOption::Exec;
  // !BOOT is only ever *EXECed; its addresses are those *BUILD would give it. The screen gets
  // the I/O processor form of its address as load and execution address, as *SAVE SCREEN
  // FFFF3000 +5000 would record it.
  disc.files.push_back({'$', kBootFileName, 0, 0, {text.begin(), text.end()}});
  disc.files.push_back({'$', kScreenFileName, kHostAddress | screen->load_address,
                        kHostAddress | screen->load_address, contents.screen});
  return MakeDfsImage(disc);
}

bool WriteBootDisc(const BootDiscContents& contents, const std::string& path,
                   std::span<const std::string> sources) {
  const std::string outputs[] = {path};
  if (!CheckSaveTargets(sources, outputs, "WriteBootDisc")) return false;
  OutputPlan plan;
  return PlanBootDisc(plan, contents, path) && plan.Commit(sources);
}

bool PlanBootDisc(OutputPlan& plan, const BootDiscContents& contents, const std::string& path) {
  std::optional<std::vector<unsigned char>> image = MakeBootDisc(contents);
  if (!image) return false;
  plan.Add(path, std::move(*image), "WriteBootDisc");
  return true;
}

bool SaveBootDisc(const RasterImage* image, int mode, const PaletteTable& palette,
                  const SavePathRequester& ask_path, std::span<const std::string> sources) {
  if (image == nullptr || !ask_path) return false;
  const std::string path = ask_path();
  if (path.empty()) return false;
  const ScreenMode* row = FindScreenMode(mode);
  if (row == nullptr || row->kind != ScreenKind::kBitmap) {
    ReportError(InvalidModeReason(mode, "SaveBootDisc"), row ? kNoTeletextDiscs : "");
    return false;
  }
  std::optional<std::vector<unsigned char>> screen = EncodeBBCScreen(*image, mode, palette);
  if (!screen) {
    ReportError("Unable to perform image operations in SaveBootDisc().");
    return false;
  }
  BootDiscContents contents;
  contents.mode = mode;
  contents.screen = std::move(*screen);
  contents.palette = PhysicalColoursFor(palette, mode);
  contents.title = DiscTitleFor(path);
  return WriteBootDisc(contents, path, sources);
}

}  // namespace zarbex
