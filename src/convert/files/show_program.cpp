// !BOOT and SHOW, the programs that show pictures on the machine.
//
// What a viewer must see: the boot screen, then each picture complete in its own palette, with
// only a black screen between two pictures; never program text, a cursor, a half-cleared
// screen or a picture in the wrong colours. MODE cannot give that: it resets the palette and
// the pixel layout and shows the cursor while it clears the old picture, so SHOW never uses it.
// It sets each screen up itself, with the display switched off:
// - The 6845's R8 bits 4-5 = 3 switch the display off (the screen goes black, border and all,
//   from the next character on), and its first write is the blank between two pictures.
// - The pixel layout (the video control register, OSBYTE 154, which also keeps the OS's copy
//   for the flash timer) and the 6845's geometry (VDU 23,0,R,V,0;0;0;) are set for the next
//   picture, all sixteen palette entries (OSBYTE 155, any mode) and the cursor (R10) too.
// - The picture is read straight from its sectors (OSWORD &7F, a track at a time) into screen
//   memory in the I/O processor, so no DFS catalogue is read between pictures: with the
//   pictures in the order they are shown the head hardly moves. A read that fails falls back
//   to *LOAD by name, which retries.
// - R8 with the display on reveals the picture, all of it at once.
// The palette is also set to black while a screen is set up, for a 6845 that cannot switch its
// display off; there the picture still only ever shows in its own colours or black.
// A teletext screen is set up the same way, with the 6845's interlaced geometry, but is not
// revealed by R8: the character generator counts the lines of each character row from the
// frame's vertical sync, only on lines the display is on, so a display switched on halfway
// down a frame would show the rest of that frame's rows cut at the wrong lines. So the screen
// is first shown through the video ULA in a graphics layout and a black palette (the character
// generator reads the screen all the same, whatever the ULA shows), and only after the next
// vertical sync, which starts its count afresh, does the teletext bit of the video control
// register pass the characters through: from any line on, the picture as it belongs there.
// Its colours come from its codes, never the palette. Its 1000 bytes are read as four whole
// sectors into &7C00-&7FFF, and the 24 bytes past them lie beyond the 25 rows of 40 the 6845
// shows. Every graphics picture is read whole over the memory teletext uses, so no picture
// ever shows another's leftovers.
// SHOW writes every register as the OS's MODE would (VDU 23,0 adds the *TV settings to R7 and
// R8 as MODE does), except R8's display bits and R10, which keeps the cursor off; the OS itself
// still believes it is in MODE 7, and nothing is printed until an error ends the show with
// MODE 7, which sets up everything again.
//
// !BOOT types SHOW in with *EXEC after switching all output off (VDU 21), so the program is
// never echoed; SHOW's first act is VDU 6. *EXEC leaves the tokenising to BASIC itself.
#include "convert/files/show_program.h"

#include <algorithm>
#include <array>

#include "convert/files/disc_image.h"

namespace zarbex {
namespace {

// The 6845 registers R0..R13 and the video control register for the screen of one MODE, as
// OS 1.20 programs them (its tables at &C3F7 and &C46E), but for R10 (cursor start), which is
// &20 here, no cursor, and R12-R13, the start of the MODE's screen in the 6845's terms.
// Mode 8 is MODE 5's screen with its own video control value, from its ScreenMode row.
struct ScreenSetUp {
  int basic_mode;
  int video_control;
  std::array<int, 14> crtc;
};

constexpr std::array<int, 14> kTwentyK = {127, 80, 98, 40, 38, 0, 32, 34, 1, 7, 32, 8, 6, 0};
constexpr std::array<int, 14> kTenK = {63, 40, 49, 36, 38, 0, 32, 34, 1, 7, 32, 8, 11, 0};
constexpr std::array<int, 14> kTeletext = {63, 40, 51, 36, 30, 2, 25, 27, 147, 18, 32, 19, 40, 0};

constexpr std::array<ScreenSetUp, 6> kScreenSetUps = {{
    {0, 0x9C, kTwentyK},
    {1, 0xD8, kTwentyK},
    {2, 0xF4, kTwentyK},
    {4, 0x88, kTenK},
    {5, 0xC4, kTenK},
    {7, 0x4B, kTeletext},
}};

// BASIC's program starts at PAGE, &1900 with DFS, and needs room below HIMEM for the program
// (never longer than its text) and its variables, arrays and stack.
constexpr std::uint32_t kPage = 0x1900;
constexpr std::uint32_t kBasicWorkspace = 0x400;
constexpr int kEntries = 16;
constexpr std::uint32_t kScreenMemoryEnd = 0x8000;

const ScreenSetUp* FindSetUp(int basic_mode) {
  for (const ScreenSetUp& set_up : kScreenSetUps) {
    if (set_up.basic_mode == basic_mode) return &set_up;
  }
  return nullptr;
}

// The video control value and R0..R13 of a mode: a DATA line of SHOW.
std::vector<int> SetUpValues(const ScreenMode& mode) {
  const ScreenSetUp* set_up = FindSetUp(mode.basic_mode);
  std::vector<int> values = {mode.video_control != 0 ? mode.video_control : set_up->video_control};
  values.insert(values.end(), set_up->crtc.begin(), set_up->crtc.end());
  return values;
}

// !BOOT, at &0900:
//   0900 A2 00     LDX #0
//   0902 BD 14 09  LDA &0914,X   the VDU codes below
//   0905 20 EE FF  JSR OSWRCH
//   0908 E8        INX
//   0909 E0 0B     CPX #11
//   090B D0 F5     BNE &0902
//   090D A2 1F     LDX #&1F      the command below
//   090F A0 09     LDY #&09
//   0911 4C F7 FF  JMP OSCLI     which returns to DFS, and the machine goes on into BASIC
//   0914           VDU 23,1,0;0;0;0;  the cursor off
//   091E           VDU 21             no output until SHOW's VDU 6: not BASIC's banner, not
//                                     its prompt, not the program's echo
//   091F           "EXEC SHOW", CR
constexpr std::array<unsigned char, 31> kLoaderCode = {
    0xA2, 0x00, 0xBD, 0x14, 0x09, 0x20, 0xEE, 0xFF, 0xE8, 0xE0, 0x0B, 0xD0, 0xF5, 0xA2, 0x1F,
    0xA0, 0x09, 0x4C, 0xF7, 0xFF, 23,   1,    0,    0,    0,    0,    0,    0,    0,    0,
    21};

// The program before its DATA, %HIMEM% and %PICTURES% filled in. Line by line:
//  10 Any error, ESCAPE included, ends the show: MODE 7 (which sets the screen up again), the
//     cursor keys back to editing, and the error's message.
//  20 Output back on; memory for BASIC ends below every screen; R%(s,0..14) holds screen set-up
//     s (video control, R0..R13), B% the OSWORD &7F block.
//  30 Cursor keys and COPY give key codes instead of editing, so every key moves on and none
//     draws the editing cursor.
//  40 The screen set-ups.
//  50 From the first picture again, for ever: the count of pictures and the time to show each
//     (centiseconds; 0 waits for a key only).
//  60 Each picture: its name for *LOAD, its set-up, its palette entries, where it is (drive,
//     first sector, sectors) and where it goes in memory.
//  70 The display off: the blank.
//  80 The palette black, for a 6845 that cannot switch its display off.
//  90 The pixel layout, and in 100-110 every 6845 register but R8.
// 120 The picture, in 220-260: a track at a time, each read ending at the track's end; the
//     8271's command &53 reads C% sectors of 256 bytes (&20 + C%) from track and sector.
// 130 Its palette, and 140 the display on: the picture, all at once.
// 150 Keys pressed while it loaded are dropped, so each picture is seen before a key moves on.
// 160 A single picture stays; else GET waits for a key, INKEY for a key or the time.
// 200-210 Entry e of the palette (OSBYTE 155 takes 16 x e + the physical colour) for each
//     digit of C$; a mode without a palette has none.
constexpr std::array<std::string_view, 26> kProgramLines = {
    "10 ON ERROR MODE 7:OSCLI \"FX4,0\":REPORT:PRINT:END",
    "20 VDU 6:HIMEM=&%HIMEM%:DIM R%(9,14),B% 15",
    "30 *FX4,1",
    "40 READ Q%:FOR I%=1 TO Q%:FOR J%=0 TO 14:READ R%(I%,J%):NEXT:NEXT",
    "50 REPEAT RESTORE %PICTURES%:READ N%,D%",
    "60 FOR I%=1 TO N%:READ F$,Q%,P$,G%,S%,K%,M%",
    "70 VDU 23,0,8,R%(Q%,9) OR 48,0;0;0;",
    "80 PROCpalette(STRING$(LEN(P$),\"0\"))",
    "90 A%=154:X%=R%(Q%,0):CALL &FFF4",
    "100 FOR J%=0 TO 13:IF J%<>8 THEN VDU 23,0,J%,R%(Q%,J%+1),0;0;0;",
    "110 NEXT",
    "120 PROCload",
    "130 PROCpalette(P$)",
    "140 VDU 23,0,8,R%(Q%,9),0;0;0;",
    "150 *FX15,1",
    "160 IF N%=1 THEN REPEAT UNTIL FALSE",
    "170 IF D% THEN W%=INKEY(D%) ELSE W%=GET",
    "180 NEXT",
    "190 UNTIL FALSE",
    "200 DEF PROCpalette(C$):IF LEN(C$) THEN FOR L%=1 TO LEN(C$):A%=155:X%=16*L%-64+ASC(MID$(C$,"
    "L%)):CALL &FFF4:NEXT",
    "210 ENDPROC",
    "220 DEF PROCload:B%?10=0:REPEAT C%=10-S% MOD 10:IF C%>K% THEN C%=K%",
    "230 ?B%=G%:B%!1=M% OR &FFFF0000:B%?5=3:B%?6=83:B%?7=S% DIV 10:B%?8=S% MOD 10:B%?9=32+C%:B%?10"
    "=255",
    "240 X%=B%:Y%=B% DIV 256:A%=127:CALL &FFF1:M%=M%+256*C%:S%=S%+C%:K%=K%-C%:UNTIL K%=0 OR B%?10",
    "250 IF B%?10 THEN OSCLI \"LOAD \"+F$",
    "260 ENDPROC",
};
// A show with a teletext screen replaces or adds these lines (a show of graphics screens alone
// has no need of them):
//  80 All sixteen palette entries black, a teletext screen's too (it has no entry digits).
//  90 The pixel layout without the teletext bit (bit 1): a teletext screen starts in black.
// 145 A teletext screen, once the next vertical sync has passed: the teletext bit on.
constexpr std::array<std::string_view, 3> kTeletextLines = {
    "80 PROCpalette(STRING$(16,\"0\"))",
    "90 A%=154:X%=R%(Q%,0) AND &FD:CALL &FFF4",
    "145 IF R%(Q%,0) AND 2 THEN A%=19:CALL &FFF4:A%=154:X%=R%(Q%,0):CALL &FFF4",
};
constexpr int kFirstDataLine = 270;
constexpr int kLineStep = 10;
constexpr int kCentisecondsPerSecond = 100;

int LineNumber(std::string_view line) {
  int number = 0;
  for (std::size_t k = 0; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k) {
    number = number * 10 + (line[k] - '0');
  }
  return number;
}

// The program's lines in order, with the teletext lines in their places when it needs them.
std::vector<std::string_view> ProgramLines(bool teletext) {
  std::vector<std::string_view> lines(kProgramLines.begin(), kProgramLines.end());
  if (!teletext) return lines;
  for (std::string_view line : kTeletextLines) {
    auto at = std::find_if(lines.begin(), lines.end(), [&](std::string_view other) {
      return LineNumber(other) >= LineNumber(line);
    });
    if (at != lines.end() && LineNumber(*at) == LineNumber(line)) {
      *at = line;
    } else {
      lines.insert(at, line);
    }
  }
  return lines;
}

std::string Replace(std::string_view line, std::string_view marker, const std::string& value) {
  std::string text(line);
  const std::size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

std::string Hex(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

std::string Numbers(const std::vector<int>& values) {
  std::string text;
  for (int value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
  return text;
}

// The name *LOAD is given when a read fails: the second side is drive 2.
std::string LoadName(const ShowSlide& slide) {
  const std::string name = "$." + slide.name;
  return slide.drive == 0 ? name : ":" + std::to_string(slide.drive) + "." + name;
}

bool IsNameCharacter(char c) { return c > 0x20 && c <= 0x7E && c != '"'; }

bool CanShow(const ShowSlide& slide) {
  if (slide.mode == nullptr || FindSetUp(slide.mode->basic_mode) == nullptr) return false;
  const bool palette_fits = ModeHasPalette(*slide.mode)
                                ? !PaletteEntryDigits(*slide.mode, slide.palette).empty()
                                : slide.palette.empty();
  const int sectors = DfsSectorsFor(slide.mode->screen_length);
  return palette_fits && !slide.name.empty() &&
         std::all_of(slide.name.begin(), slide.name.end(), IsNameCharacter) &&
         (slide.drive == 0 || slide.drive == kSecondSideDrive) && slide.start_sector >= 0 &&
         slide.start_sector + sectors <= kDfsSectors &&
         slide.mode->load_address + static_cast<std::uint32_t>(sectors) * kDfsSectorSize <=
             kScreenMemoryEnd;
}

}  // namespace

std::vector<unsigned char> ShowLoaderCode() {
  const std::string command = std::string("EXEC ") + kShowFileName + "\r";
  std::vector<unsigned char> code;
  code.reserve(kLoaderCode.size() + command.size());
  code.insert(code.end(), kLoaderCode.begin(), kLoaderCode.end());
  code.insert(code.end(), command.begin(), command.end());
  return code;
}

bool ModeHasPalette(const ScreenMode& mode) { return mode.kind == ScreenKind::kBitmap; }

std::string PaletteEntryDigits(const ScreenMode& mode, const std::vector<int>& palette) {
  if (!ModeHasPalette(mode) || static_cast<int>(palette.size()) != mode.colours ||
      !std::all_of(palette.begin(), palette.end(), [](int c) { return c >= 0 && c <= 7; })) {
    return {};
  }
  // The video ULA looks up each pixel by bits 7, 5, 3 and 1 of the shifted byte, which become
  // bits 3..0 of the entry. With two colours a pixel is one bit, so its colour is bit 3 and
  // bits 2..0 belong to the pixels 2, 4 and 6 places on; with four colours a pixel's bits are
  // entry bits 3 and 1; with eight every bit is the pixel's, and entries 8..15 (the flashing
  // bit, never set in a dump) repeat 0..7.
  std::string digits;
  for (int entry = 0; entry < kEntries; ++entry) {
    int logical = 0;
    switch (mode.colours) {
      case 2: logical = entry >> 3 & 1; break;
      case 4: logical = (entry >> 3 & 1) << 1 | (entry >> 1 & 1); break;
      case 8: logical = entry & 7; break;
      default: return {};
    }
    digits += static_cast<char>('0' + palette[logical]);
  }
  return digits;
}

std::string ShowProgramText(const std::vector<ShowSlide>& slides, int slide_seconds) {
  if (slides.empty() || slide_seconds < 0 || slide_seconds > kMaxSlideSeconds ||
      !std::all_of(slides.begin(), slides.end(), CanShow)) {
    return {};
  }
  std::vector<std::vector<int>> set_ups;
  std::vector<int> set_up_of;
  std::uint32_t himem = kScreenMemoryEnd;
  for (const ShowSlide& slide : slides) {
    const std::vector<int> values = SetUpValues(*slide.mode);
    auto found = std::find(set_ups.begin(), set_ups.end(), values);
    if (found == set_ups.end()) found = set_ups.insert(set_ups.end(), values);
    set_up_of.push_back(static_cast<int>(found - set_ups.begin()) + 1);
    himem = std::min<std::uint32_t>(himem, slide.mode->load_address);
  }

  std::vector<std::string> data = {std::to_string(set_ups.size())};
  for (const std::vector<int>& values : set_ups) data.push_back(Numbers(values));
  const int pictures_line = kFirstDataLine + kLineStep * static_cast<int>(data.size());
  data.push_back(std::to_string(slides.size()) + "," +
                 std::to_string(slide_seconds * kCentisecondsPerSecond));
  for (std::size_t k = 0; k < slides.size(); ++k) {
    const ShowSlide& slide = slides[k];
    const std::string digits =
        ModeHasPalette(*slide.mode) ? PaletteEntryDigits(*slide.mode, slide.palette) : "";
    data.push_back("\"" + LoadName(slide) + "\"," + std::to_string(set_up_of[k]) + ",\"" +
                   digits + "\"," +
                   Numbers({slide.drive, slide.start_sector,
                            DfsSectorsFor(slide.mode->screen_length),
                            static_cast<int>(slide.mode->load_address)}));
  }

  const bool teletext = std::any_of(slides.begin(), slides.end(), [](const ShowSlide& slide) {
    return slide.mode->kind == ScreenKind::kTeletext;
  });
  std::string text = "NEW\r";
  for (std::string_view line : ProgramLines(teletext)) {
    text += Replace(Replace(line, "%HIMEM%", Hex(himem)), "%PICTURES%",
                    std::to_string(pictures_line)) +
            '\r';
  }
  int number = kFirstDataLine;
  for (const std::string& line : data) {
    text += std::to_string(number) + " DATA " + line + '\r';
    number += kLineStep;
  }
  text += "RUN\r";
  if (kPage + text.size() + kBasicWorkspace > himem) return {};
  return text;
}

}  // namespace zarbex
