// A DFS disc that shows several converted screens in turn, each in its own mode and palette,
// moving on at a key press or after a set time: !BOOT and SHOW (show_program.h) and the
// pictures, stored in the order they are shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/files/output_plan.h"
#include "convert/files/show_program.h"

namespace zarbex {

struct SlidePicture {
  int mode = 2;                       // a mode number of the ModeTable
  std::vector<unsigned char> screen;  // the screen dump, exactly the mode's screen length
  std::vector<int> palette;           // physical colour 0..7 of each logical colour 0..n-1;
                                      // empty for mode 7, coloured by its codes
};

struct SlideshowContents {
  std::vector<SlidePicture> pictures;  // shown in this order, then from the first again
  int slide_seconds = 0;               // 0: only a key moves on; else 1..kMaxSlideSeconds
  std::string title;                   // 0..12 printable ASCII characters (DiscTitleFor)
  bool double_sided = false;           // a .dsd: pictures that do not fit go on side 2
};

// Where a picture's file is: the drive (0, or kSecondSideDrive for the second side) and its
// first sector on that side.
struct SlidePlace {
  int drive = 0;
  int start_sector = 0;
  bool operator==(const SlidePlace&) const = default;
};

// The name picture k (0 for the first) has on its side of the disc: P01, P02, ...
std::string SlideFileName(int index);

// Where each picture goes: side 0 after !BOOT and SHOW, then, on a double-sided disc, side 2,
// in the order they are shown. A picture starts on a new track when that spares the DFS a
// track to read, unless the pictures would then not all fit. None when they do not all fit, on
// the sides' sectors or in their catalogues of 31 files, or a mode has no screen.
std::optional<std::vector<SlidePlace>> SlideshowPlaces(const std::vector<int>& modes,
                                                       bool double_sided);

// How many of the pictures, taken from the first, fit on one disc.
int PicturesThatFit(const std::vector<int>& modes, bool double_sided);

// The disc: 204800 bytes, or 409600 when double-sided. None (reported, naming `routine`) for
// no pictures, a picture that cannot go on a disc, a time out of range, pictures that do not
// fit (saying how many do) or a title that does not fit. `names` gives each picture's file
// name; empty names them P01, P02, ...
std::optional<std::vector<unsigned char>> MakeShowDisc(const SlideshowContents& contents,
                                                       const std::vector<std::string>& names,
                                                       std::string_view routine);

std::optional<std::vector<unsigned char>> MakeSlideshowDisc(const SlideshowContents& contents);

// Adds the disc for path to a plan; false when it cannot be made, which is reported.
bool PlanSlideshowDisc(OutputPlan& plan, const SlideshowContents& contents,
                       const std::string& path);

// Writes the disc at path, through a file beside it moved into place only when complete. Every
// failure is reported; the result says whether the disc was written.
bool WriteSlideshowDisc(const SlideshowContents& contents, const std::string& path);

}  // namespace zarbex
