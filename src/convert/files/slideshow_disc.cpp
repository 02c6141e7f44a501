// The slideshow disc: the pictures, the SHOW program that shows them, and the !BOOT that starts
// it.
//
// !BOOT is *EXECed at the BASIC prompt after SHIFT+BREAK. Its one line *EXECs SHOW, which types
// NEW, the program and RUN into BASIC. Every typed line is echoed, but all of it happens in the
// boot's MODE 7 before the first picture: the program's first MODE clears it, and a scroll of
// MODE 7 is undone by that MODE too. Typing the program as text leaves the tokenising to BASIC
// itself. The program, line by line:
//  10 Any error, ESCAPE included, ends the show: back to MODE 7 (which also undoes mode 8's
//     video control setting), cursor editing back on, and the error's message.
//  20 *EXEC alone closes SHOW, so that no key read later could come from it.
//  30 *FX4,1: cursor keys and COPY give key codes instead of editing, so every key moves on and
//     none draws the editing cursor over a picture.
//  40 The palette of one picture.
//  50 From the first picture again, for ever: the count of pictures and the time to show each
//     (centiseconds; 0 waits for a key only).
//  60 Each picture's file name, the MODE that sets up its screen, the video control register
//     value for mode 8 (0 for the others), and how many palette colours follow.
//  70 Its physical colours, one for each logical colour.
//  80 MODE clears the screen, puts its start back to the top of the picture (a scroll would
//     have moved it) and resets the palette and the video registers. Mode 8 is MODE 5 shown at
//     two pixels a byte: OSBYTE 154 writes the register and the OS's copy of it (boot_disc.cpp
//     gives its bits).
//  90 The cursor is switched off before the picture arrives (MODE switched it on).
// 100 Modes 0-5: VDU 19 gives each logical colour its physical colour.
// 110 Mode 8: the OS believes it is in MODE 5, so VDU 19 would set a four-colour palette; all
//     sixteen palette entries are written with OSBYTE 155 instead, entry e showing logical
//     colour e AND 7 (entries 8..15 are never shown), as the one-picture disc's *FX155 lines do.
// 120 The screen is loaded straight into screen memory: its load address is the screen start
//     of its mode, in the I/O processor.
// 130 Keys pressed while it loaded are dropped, so each picture is seen before a key moves on.
// 140 GET waits for a key and INKEY for a key or the time; neither echoes anything.
// 150-160 The next picture, and round again after the last.
// Nothing in the program prints; only line 10 does, after the show has ended.
#include "convert/files/slideshow_disc.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "convert/files/boot_disc.h"
#include "convert/files/disc_image.h"
#include "convert/files/file_writer.h"
#include "convert/files/output_plan.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

constexpr std::array<std::string_view, 16> kProgramLines = {
    "10 ON ERROR MODE 7:OSCLI \"FX4,0\":REPORT:PRINT:END",
    "20 *EXEC",
    "30 *FX4,1",
    "40 DIM C%(7)",
    "50 REPEAT RESTORE:READ N%,D%",
    "60 FOR I%=1 TO N%:READ F$,M%,V%,K%",
    "70 FOR L%=0 TO K%-1:READ C%(L%):NEXT",
    "80 MODE M%:IF V% THEN A%=154:X%=V%:CALL &FFF4",
    "90 VDU 23,1,0;0;0;0;",
    "100 IF V%=0 THEN FOR L%=0 TO K%-1:VDU 19,L%,C%(L%),0,0,0:NEXT",
    "110 IF V% THEN FOR L%=0 TO 15:A%=155:X%=16*L%+C%(L% AND 7):CALL &FFF4:NEXT",
    "120 OSCLI \"LOAD \"+F$",
    "130 *FX15,1",
    "140 IF D% THEN W%=INKEY(D%) ELSE W%=GET",
    "150 NEXT",
    "160 UNTIL FALSE",
};
constexpr int kFirstDataLine = 170;
constexpr int kDataLineStep = 10;
constexpr int kCentisecondsPerSecond = 100;
constexpr int kSecondSide = 2;  // DFS's drive number for side 1 of a double-sided disc

// What DFS's *LOAD is given: the second side is drive 2.
std::string LoadName(int index, int side) {
  const std::string name = "$." + SlideFileName(index);
  return side == 0 ? name : ":" + std::to_string(side) + "." + name;
}

struct Side {
  int files = 0;
  int sectors = kDfsCatalogueSectors;
  bool Takes(int sectors_more) const {
    return files + 1 <= kDfsMaxFiles && sectors + sectors_more <= kDfsSectors;
  }
};

// The sides of the pictures when !BOOT and show_sectors of SHOW open side 0; none when they do
// not all fit.
std::optional<std::vector<int>> PlaceOnSides(const std::vector<int>& modes, bool double_sided,
                                             int show_sectors) {
  Side side;
  side.files = 2;
  side.sectors += DfsSectorsFor(SlideshowBootText().size()) + show_sectors;
  int current = 0;
  std::vector<int> sides;
  for (int mode : modes) {
    const int sectors = DfsSectorsFor(FindScreenMode(mode)->screen_length);
    if (!side.Takes(sectors)) {
      if (!double_sided || current != 0) return std::nullopt;
      current = kSecondSide;
      side = Side{};
      if (!side.Takes(sectors)) return std::nullopt;
    }
    ++side.files;
    side.sectors += sectors;
    sides.push_back(current);
  }
  return sides;
}

DfsFile TextFile(const char* name, const std::string& text) {
  return {'$', name, 0, 0, {text.begin(), text.end()}};
}

}  // namespace

std::string SlideFileName(int index) {
  const int number = index + 1;
  return std::string("P") + static_cast<char>('0' + number / 10 % 10) +
         static_cast<char>('0' + number % 10);
}

std::string SlideshowBootText() { return std::string("*EXEC ") + kShowFileName + "\r"; }

std::string SlideshowProgramText(const std::vector<SlidePicture>& pictures,
                                 const std::vector<int>& sides, int slide_seconds) {
  if (sides.size() != pictures.size() || slide_seconds < 0 || slide_seconds > kMaxSlideSeconds) {
    return {};
  }
  std::string text = "NEW\r";
  for (std::string_view line : kProgramLines) text += std::string(line) + '\r';
  int number = kFirstDataLine;
  text += std::to_string(number) + " DATA " + std::to_string(pictures.size()) + "," +
          std::to_string(slide_seconds * kCentisecondsPerSecond) + "\r";
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const SlidePicture& picture = pictures[k];
    const ScreenMode* row = FindScreenMode(picture.mode);
    if (row == nullptr || static_cast<int>(picture.palette.size()) != row->colours ||
        (sides[k] != 0 && sides[k] != kSecondSide)) {
      return {};
    }
    number += kDataLineStep;
    std::string line = std::to_string(number) + " DATA \"" + LoadName(static_cast<int>(k), sides[k]) +
                       "\"," + std::to_string(row->basic_mode) + "," +
                       std::to_string(row->video_control) + "," + std::to_string(row->colours);
    for (int physical : picture.palette) {
      if (physical < 0 || physical > 7) return {};
      line += "," + std::to_string(physical);
    }
    text += line + '\r';
  }
  return text + "RUN\r";
}

std::optional<std::vector<int>> SlideshowSides(const std::vector<int>& modes, bool double_sided) {
  std::vector<SlidePicture> sizing;
  for (int mode : modes) {
    const ScreenMode* row = FindScreenMode(mode);
    if (row == nullptr) return std::nullopt;
    sizing.push_back({mode, {}, std::vector<int>(row->colours, 0)});
  }
  // SHOW's length depends on which side each picture is on, and the sides on SHOW's length:
  // grow SHOW's room until it holds the text made for the sides it leads to. The longest time
  // is assumed, so the answer holds for every time.
  int show_sectors = 1;
  while (true) {
    std::optional<std::vector<int>> sides = PlaceOnSides(modes, double_sided, show_sectors);
    if (!sides) return std::nullopt;
    const int needed =
        DfsSectorsFor(SlideshowProgramText(sizing, *sides, kMaxSlideSeconds).size());
    if (needed <= show_sectors) return sides;
    show_sectors = needed;
  }
}

int PicturesThatFit(const std::vector<int>& modes, bool double_sided) {
  int fit = 0;
  while (fit < static_cast<int>(modes.size()) &&
         SlideshowSides({modes.begin(), modes.begin() + fit + 1}, double_sided)) {
    ++fit;
  }
  return fit;
}

std::optional<std::vector<unsigned char>> MakeSlideshowDisc(const SlideshowContents& contents) {
  const std::vector<SlidePicture>& pictures = contents.pictures;
  if (pictures.empty()) {
    ReportError("No pictures for the slideshow in MakeSlideshowDisc().");
    return std::nullopt;
  }
  std::vector<int> modes;
  for (const SlidePicture& picture : pictures) {
    if (!CheckScreenContents(picture.mode, picture.screen, picture.palette,
                             "MakeSlideshowDisc")) {
      return std::nullopt;
    }
    modes.push_back(picture.mode);
  }
  if (contents.slide_seconds < 0 || contents.slide_seconds > kMaxSlideSeconds) {
    ReportError("Slide time out of range (" + std::to_string(contents.slide_seconds) +
                ") in MakeSlideshowDisc().");
    return std::nullopt;
  }
  const std::optional<std::vector<int>> sides = SlideshowSides(modes, contents.double_sided);
  if (!sides) {
    ReportError("Too many pictures for the disc (" + std::to_string(pictures.size()) +
                    ") in MakeSlideshowDisc().",
                std::to_string(PicturesThatFit(modes, contents.double_sided)) +
                    " of them fit on it.");
    return std::nullopt;
  }

  DfsDisc first, second;
  first.title = second.title = contents.title;
  first.boot_option = BootOption::Exec;
  // !BOOT and SHOW are only ever *EXECed; their addresses are those *BUILD would give them.
  first.files.push_back(TextFile(kBootFileName, SlideshowBootText()));
  first.files.push_back(TextFile(
      kShowFileName, SlideshowProgramText(pictures, *sides, contents.slide_seconds)));
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const std::uint32_t address = kHostAddress | FindScreenMode(pictures[k].mode)->load_address;
    DfsDisc& disc = (*sides)[k] == 0 ? first : second;
    disc.files.push_back(
        {'$', SlideFileName(static_cast<int>(k)), address, address, pictures[k].screen});
  }
  std::optional<std::vector<unsigned char>> side0 = MakeDfsImage(first);
  if (!side0 || !contents.double_sided) return side0;
  const std::optional<std::vector<unsigned char>> side1 = MakeDfsImage(second);
  if (!side1) return std::nullopt;
  return InterleaveSides(*side0, *side1);
}

bool WriteSlideshowDisc(const SlideshowContents& contents, const std::string& path) {
  OutputPlan plan;
  return PlanSlideshowDisc(plan, contents, path) && plan.Commit();
}

bool PlanSlideshowDisc(OutputPlan& plan, const SlideshowContents& contents,
                       const std::string& path) {
  std::optional<std::vector<unsigned char>> image = MakeSlideshowDisc(contents);
  if (!image) return false;
  plan.Add(path, std::move(*image), "WriteSlideshowDisc");
  return true;
}

}  // namespace zarbex
