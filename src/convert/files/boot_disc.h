// A DFS disc that shows a converted screen on SHIFT+BREAK: the dump as $.SCREEN, shown by the
// slideshow's programs (show_program.h) as a show of one picture that stays.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/files/output_plan.h"
#include "convert/files/screen_file.h"
#include "convert/files/show_program.h"
#include "convert/machine/screen_encoder.h"
#include "convert/machine/screen_mode.h"
#include "imaging/colour.h"
#include "imaging/raster_image.h"

namespace zarbex {

inline constexpr const char* kScreenFileName = "SCREEN";

struct BootDiscContents {
  int mode = 2;                       // 0, 1, 2, 4, 5, 7 or 8
  std::vector<unsigned char> screen;  // the screen dump, exactly the mode's screen length
  std::vector<int> palette;           // physical colour 0..7 of each logical colour 0..n-1;
                                      // empty for mode 7, coloured by its codes
  std::string title;                  // 0..12 printable ASCII characters (DiscTitleFor)
  bool double_sided = false;          // a .dsd: both sides, the second one empty
};

// The physical colour of each of the mode's logical colours, from slots 0..n-1 of its palette
// row: a slot holding one of the FixedColours gives its index, any other colour the nearest
// fixed colour's. Empty for a mode number without a screen mode, or a mode without a palette.
std::vector<int> PhysicalColoursFor(const PaletteTable& palette, int mode);

// A disc title from a file path: the file part, in Windows Latin-1, without its last
// extension, upper-cased byte-wise, every byte outside printable ASCII replaced by '_', cut to
// 12 characters. Spaces are kept: unlike file names, titles may hold them.
std::string DiscTitleFor(std::string_view path);

// Whether a screen can go on a disc: a mode with a screen mode, a dump of exactly its screen
// length, and one physical colour 0..7 for each of its logical colours (none for a mode
// without a palette). The first fault is reported, naming the routine.
bool CheckScreenContents(int mode, const std::vector<unsigned char>& screen,
                         const std::vector<int>& palette, std::string_view routine);

// The 204800 bytes of the disc (409600 when double-sided), or none (reported) for an invalid
// mode, a dump of another length than the mode's screen, a palette of the wrong size or with a
// colour outside 0..7, or a title that does not fit.
std::optional<std::vector<unsigned char>> MakeBootDisc(const BootDiscContents& contents);

// Adds the disc for path to a plan; false when it cannot be made, which is reported.
bool PlanBootDisc(OutputPlan& plan, const BootDiscContents& contents, const std::string& path);

// Writes the disc at path, through a file beside it that is moved into place only when
// complete, never over one of `sources` (the pictures it was made from). Every failure is
// reported; the result says whether the disc was written.
bool WriteBootDisc(const BootDiscContents& contents, const std::string& path,
                   std::span<const std::string> sources = {});

// Does nothing without an image (no question is asked); otherwise asks for a path and writes a
// boot disc there holding the image's screen dump, the physical colours of the mode's palette
// row and a title made from the chosen file name. A cancelled question writes and reports
// nothing, and the disc never replaces one of `sources`. A path ending in .dsd gets a
// double-sided disc. Every failure is reported; the result says whether the disc was written.
bool SaveBootDisc(const RasterImage* image, int mode, const PaletteTable& palette,
                  const SavePathRequester& ask_path, std::span<const std::string> sources = {});

}  // namespace zarbex
