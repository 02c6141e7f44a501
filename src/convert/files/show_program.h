// The two programs of a disc that shows pictures: !BOOT, a few bytes of machine code that start
// the show without a word on the screen, and SHOW, the BASIC program that shows each picture in
// turn, hidden while it is set up and loaded, then revealed at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/machine/screen_mode.h"

namespace zarbex {

inline constexpr const char* kBootFileName = "!BOOT";
inline constexpr const char* kShowFileName = "SHOW";

// INKEY waits at most 32767 centiseconds.
inline constexpr int kMaxSlideSeconds = 327;

// Where !BOOT is loaded and run: page 9 of the I/O processor (the cassette and serial output
// buffers), unused while the machine starts up.
inline constexpr std::uint32_t kLoaderAddress = 0xFFFF0900;

// DFS's drive number for the second side of a double-sided disc.
inline constexpr int kSecondSideDrive = 2;

// One picture as SHOW finds and shows it.
struct ShowSlide {
  const ScreenMode* mode = nullptr;  // how its screen is laid out
  std::vector<int> palette;          // physical colour 0..7 of each logical colour; empty for
                                     // a mode without a palette (teletext)
  std::string name;                  // its file name on its side: "P01"
  int drive = 0;                     // 0, or kSecondSideDrive
  int start_sector = 0;              // where the file starts on its side
};

// The bytes of !BOOT, run by SHIFT+BREAK (*OPT 4,2): it switches the cursor and every further
// output off and has SHOW typed in with *EXEC.
std::vector<unsigned char> ShowLoaderCode();

// Whether a mode's pixels go through the palette: every graphics mode; teletext has none.
bool ModeHasPalette(const ScreenMode& mode);

// The physical colour of each of the sixteen palette entries, as sixteen digits, for the
// mode's pixel layout: entry e shows the logical colour that a pixel with the bits of e has.
// Empty for a mode without a palette, or a palette that does not fit the mode.
std::string PaletteEntryDigits(const ScreenMode& mode, const std::vector<int>& palette);

// The text of SHOW, as *EXEC types it into BASIC: NEW, the program, its DATA lines and RUN,
// lines ended by CR. 0 seconds waits for a key only. Empty when a slide cannot be shown (no
// slides, a mode the program cannot set up, a palette that does not fit its mode, a name *LOAD
// cannot take, a place outside the disc), the time is out of range, or the program would not
// fit in BASIC's memory below the screens.
std::string ShowProgramText(const std::vector<ShowSlide>& slides, int slide_seconds);

}  // namespace zarbex
