// A DFS disc that shows several converted screens in turn: !BOOT types in the slideshow
// program SHOW, which shows each picture in its own mode and palette and moves on at a key
// press, or after a set time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/files/output_plan.h"

namespace zarbex {

inline constexpr const char* kShowFileName = "SHOW";
// INKEY waits at most 32767 centiseconds.
inline constexpr int kMaxSlideSeconds = 327;

struct SlidePicture {
  int mode = 2;                       // 0, 1, 2, 4, 5 or 8
  std::vector<unsigned char> screen;  // the screen dump, exactly the mode's screen length
  std::vector<int> palette;           // physical colour 0..7 of each logical colour 0..n-1
};

struct SlideshowContents {
  std::vector<SlidePicture> pictures;  // shown in this order, then from the first again
  int slide_seconds = 0;               // 0: only a key moves on; else 1..kMaxSlideSeconds
  std::string title;                   // 0..12 printable ASCII characters (DiscTitleFor)
  bool double_sided = false;           // a .dsd: pictures that do not fit go on side 2
};

// The name picture k (0 for the first) has on its side of the disc: P01, P02, ...
std::string SlideFileName(int index);

// The text of !BOOT: one line, ended by CR, that has SHOW typed in.
std::string SlideshowBootText();

// The text of SHOW for the pictures and the time, as *EXEC types it into BASIC: NEW, the
// numbered program lines with one DATA line for each picture, then RUN; lines ended by CR.
// sides[k] is 0 or 2, the side picture k is on. Empty when a picture's mode, palette or side
// is not one a disc can hold.
std::string SlideshowProgramText(const std::vector<SlidePicture>& pictures,
                                 const std::vector<int>& sides, int slide_seconds);

// Which side each picture goes on, filling side 0 (after !BOOT and SHOW) in order and then, on
// a double-sided disc, side 2; none when they do not all fit, on the sides' sectors or in their
// catalogues of 31 files, or a mode has no screen.
std::optional<std::vector<int>> SlideshowSides(const std::vector<int>& modes, bool double_sided);

// How many of the pictures, taken from the first, fit on one disc.
int PicturesThatFit(const std::vector<int>& modes, bool double_sided);

// The disc: 204800 bytes, or 409600 when double-sided. None (reported) for no pictures, a
// picture that cannot go on a disc, a time out of range, pictures that do not fit (saying how
// many do) or a title that does not fit.
std::optional<std::vector<unsigned char>> MakeSlideshowDisc(const SlideshowContents& contents);

// Adds the disc for path to a plan; false when it cannot be made, which is reported.
bool PlanSlideshowDisc(OutputPlan& plan, const SlideshowContents& contents,
                       const std::string& path);

// Writes the disc at path, through a file beside it moved into place only when complete. Every
// failure is reported; the result says whether the disc was written.
bool WriteSlideshowDisc(const SlideshowContents& contents, const std::string& path);

}  // namespace zarbex
