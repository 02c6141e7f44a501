// The boot disc: the screen file and the disc title, shown by a slideshow of one picture.
#include "convert/files/boot_disc.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "convert/dither/colour_distance.h"
#include "convert/files/disc_image.h"
#include "convert/files/file_identity.h"
#include "convert/files/file_writer.h"
#include "convert/files/output_plan.h"
#include "convert/files/slideshow_disc.h"
#include "convert/machine/bbc_name.h"
#include "convert/machine/file_name.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_encoder.h"

namespace zarbex {
namespace {

// Physical colours are the eight fixed colours, numbered 0 to 7.
bool IsPhysicalColour(int c) { return c >= 0 && c <= 7; }

}  // namespace

// One entry per logical colour slot, 0 to colours-1, so a four-colour mode gives four entries. It
// is empty for an unknown mode or one without a palette, which is the size CheckScreenContents
// expects for such modes.
std::vector<int> PhysicalColoursFor(const PaletteTable& palette, int mode) {
  const ScreenMode* row = FindScreenMode(mode);
  if (row == nullptr || !ModeHasPalette(*row)) return {};
  std::vector<int> physical;
  for (int slot = 0; slot < row->colours; ++slot) {
    physical.push_back(NearestFixedColour(palette.Get(mode, slot)));
  }
  return physical;
}

// The last extension is dropped before upper-casing and mapping, and the cut to kDfsTitleLength
// comes last, so the result always passes MakeDfsImage's title check.
std::string DiscTitleFor(std::string_view path) {
  std::string name = ToWindowsLatin1(FileNamePart(path));
  const std::size_t dot = name.rfind('.');
  // Requiring dot > 0 keeps a name made only of a leading dot whole, so ".pic" stays ".pic", while
  // "a.b.c" becomes "a.b".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name = UpperCaseBytes(name);
  for (char& c : name) {
    // Whether char is signed or not, a byte above 0x7E fails one of these two tests: as a negative
    // value it is below 0x20, and as an unsigned value it is above 0x7E.
    if (c < 0x20 || c > 0x7E) c = kUnmappableNameByte;
  }
  return name.substr(0, kDfsTitleLength);
}

bool CheckScreenContents(int mode, const std::vector<unsigned char>& screen,
                         const std::vector<int>& palette, std::string_view routine) {
  // This suffix is shared by every message below, so each names the routine the caller passed.
  const std::string in = " in " + std::string(routine) + "().";
  const ScreenMode* row = FindScreenMode(mode);
  if (!row) {
    ReportError(InvalidModeReason(mode, routine));
    return false;
  }
  if (screen.size() != row->screen_length) {
    ReportError("Screen dump of the wrong length (" + std::to_string(screen.size()) + ")" + in);
    return false;
  }
  // Modes without a palette must come with an empty list.
  if (static_cast<int>(palette.size()) != (ModeHasPalette(*row) ? row->colours : 0)) {
    ReportError("Wrong number of palette colours (" + std::to_string(palette.size()) + ")" + in);
    return false;
  }
  for (int physical : palette) {
    if (!IsPhysicalColour(physical)) {
      ReportError("Physical colour out of range (" + std::to_string(physical) + ")" + in);
      return false;
    }
  }
  return true;
}

// The boot disc is a slideshow of one picture stored under kScreenFileName, and errors name
// MakeBootDisc.
std::optional<std::vector<unsigned char>> MakeBootDisc(const BootDiscContents& contents) {
  SlideshowContents show;
  show.pictures.push_back({contents.mode, contents.screen, contents.palette});
  show.title = contents.title;
  show.double_sided = contents.double_sided;
  return MakeShowDisc(show, {kScreenFileName}, "MakeBootDisc");
}

bool WriteBootDisc(const BootDiscContents& contents, const std::string& path,
                   std::span<const std::string> sources) {
  const std::string outputs[] = {path};
  // The targets are checked against the sources before the image is built, so a clash fails
  // without encoding work.
  if (!CheckSaveTargets(sources, outputs, "WriteBootDisc")) return false;
  OutputPlan plan;
  // Commit runs only when the image was made and added to the plan.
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
  // A missing image or requester returns false without asking or reporting, and an empty path
  // means the question was cancelled.
  if (image == nullptr || !ask_path) return false;
  const std::string path = ask_path();
  if (path.empty()) return false;
  // The mode is checked before encoding, so an invalid mode is reported under this routine's name.
  if (FindScreenMode(mode) == nullptr) {
    ReportError(InvalidModeReason(mode, "SaveBootDisc"));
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
  contents.double_sided = IsDoubleSidedDiscName(path);
  return WriteBootDisc(contents, path, sources);
}

}  // namespace zarbex
