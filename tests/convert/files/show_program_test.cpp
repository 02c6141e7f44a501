#include "convert/files/show_program.h"

#include <gtest/gtest.h>

#include "convert/files/show_reader.h"

namespace zarbex {
namespace {

using testing_support::ReadShowText;
using testing_support::ShowPicture;

// The program as BASIC receives it, with the HIMEM and the line of the pictures' DATA that
// these slides give; the DATA lines follow.
std::vector<std::string> Program(const std::string& himem, int pictures_line) {
  return {
      "10 ON ERROR MODE 7:OSCLI \"FX4,0\":REPORT:PRINT:END",
      "20 VDU 6:HIMEM=&" + himem + ":DIM R%(9,14),B% 15",
      "30 *FX4,1",
      "40 READ Q%:FOR I%=1 TO Q%:FOR J%=0 TO 14:READ R%(I%,J%):NEXT:NEXT",
      "50 REPEAT RESTORE " + std::to_string(pictures_line) + ":READ N%,D%",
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
      "200 DEF PROCpalette(C$):IF LEN(C$) THEN FOR L%=1 TO LEN(C$):A%=155:X%=16*L%-64+ASC(MID$("
      "C$,L%)):CALL &FFF4:NEXT",
      "210 ENDPROC",
      "220 DEF PROCload:B%?10=0:REPEAT C%=10-S% MOD 10:IF C%>K% THEN C%=K%",
      "230 ?B%=G%:B%!1=M% OR &FFFF0000:B%?5=3:B%?6=83:B%?7=S% DIV 10:B%?8=S% MOD 10:B%?9=32+C%:"
      "B%?10=255",
      "240 X%=B%:Y%=B% DIV 256:A%=127:CALL &FFF1:M%=M%+256*C%:S%=S%+C%:K%=K%-C%:UNTIL K%=0 OR "
      "B%?10",
      "250 IF B%?10 THEN OSCLI \"LOAD \"+F$",
      "260 ENDPROC",
  };
}

// The video control value, then the 6845's R0..R13: as OS 1.20's MODE sets them, with R10 &20
// (no cursor) and R12-R13 the screen's start.
const std::vector<int> kMode1 = {0xD8, 127, 80, 98, 40, 38, 0, 32, 34, 1, 7, 32, 8, 6, 0};
const std::vector<int> kMode2 = {0xF4, 127, 80, 98, 40, 38, 0, 32, 34, 1, 7, 32, 8, 6, 0};
const std::vector<int> kMode4 = {0x88, 63, 40, 49, 36, 38, 0, 32, 34, 1, 7, 32, 8, 11, 0};
const std::vector<int> kMode8 = {0xE0, 63, 40, 49, 36, 38, 0, 32, 34, 1, 7, 32, 8, 11, 0};
const std::vector<int> kTeletext = {0x4B, 63, 40, 51, 36, 30, 2, 25, 27, 147, 18, 32, 19, 40, 0};

// The teletext screen: 1000 bytes at &7C00, set up by MODE 7, with no palette.
const ScreenMode& kTeletextRow = *FindScreenMode(7);

ShowSlide Slide(int mode, std::vector<int> palette, const char* name, int drive, int sector) {
  return {FindScreenMode(mode), std::move(palette), name, drive, sector};
}

// !BOOT must print exactly the cursor-off sequence and then VDU 21 before BASIC is entered, and
// hand OSCLI the *EXEC command: every address in the code must point at its own data.
TEST(ShowProgramTest, TheLoaderSwitchesOutputOffAndHasShowTypedIn) {
  const std::vector<unsigned char> code = ShowLoaderCode();
  const unsigned origin = kLoaderAddress & 0xFFFF;
  auto at = [&](unsigned address) { return code.at(address - origin); };
  auto word = [&](std::size_t offset) { return unsigned(code.at(offset) | code.at(offset + 1) << 8); };

  // LDX #0; LDA table,X; JSR OSWRCH; INX; CPX #count; BNE back to the LDA.
  ASSERT_EQ(code[0], 0xA2);
  ASSERT_EQ(code[2], 0xBD);
  const unsigned table = word(3);
  EXPECT_EQ(code[5], 0x20);
  EXPECT_EQ(word(6), 0xFFEEu);
  EXPECT_EQ(code[9], 0xE0);
  const int count = code[10];
  EXPECT_EQ(code[11], 0xD0);
  EXPECT_EQ(13 + static_cast<signed char>(code[12]), 2);
  std::vector<int> output;
  for (int k = 0; k < count; ++k) output.push_back(at(table + k));
  EXPECT_EQ(output, (std::vector<int>{23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 21}));

  // LDX #low; LDY #high; JMP OSCLI with "EXEC SHOW" and CR.
  ASSERT_EQ(code[13], 0xA2);
  ASSERT_EQ(code[15], 0xA0);
  const unsigned command = code[14] | code[16] << 8;
  EXPECT_EQ(code[17], 0x4C);
  EXPECT_EQ(word(18), 0xFFF7u);
  std::string text;
  for (unsigned a = command; a - origin < code.size(); ++a) text += static_cast<char>(at(a));
  EXPECT_EQ(text, "EXEC SHOW\r");
  EXPECT_LE(table, command);
}

TEST(ShowProgramTest, PaletteEntriesFollowThePixelLayout) {
  const struct {
    int mode;
    std::vector<int> palette;
    const char* digits;
  } cases[] = {
      // Two colours: entry bit 3 is the pixel.
      {0, {0, 7}, "0000000077777777"},
      {4, {4, 3}, "4444444433333333"},
      // Four colours: entry bits 3 and 1 (the default palette as the OS itself sets it).
      {1, {0, 1, 3, 7}, "0011001133773377"},
      {5, {6, 2, 5, 0}, "6622662255005500"},
      // Eight colours: the entry is the pixel, 8..15 the same as 0..7.
      {2, {0, 1, 2, 3, 4, 5, 6, 7}, "0123456701234567"},
      {8, {7, 6, 5, 4, 3, 2, 1, 0}, "7654321076543210"},
      {8, {1, 1, 1, 1, 4, 4, 4, 4}, "1111444411114444"},
      // What does not fit the mode gives none.
      {1, {0, 7}, ""},
      {4, {0, 8}, ""},
      {2, {0, 1, 2, 3, 4, 5, 6, -1}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    EXPECT_EQ(PaletteEntryDigits(*FindScreenMode(c.mode), c.palette), c.digits);
  }
  EXPECT_EQ(PaletteEntryDigits(kTeletextRow, {0, 1, 2, 3, 4, 5, 6, 7}), "");
  EXPECT_FALSE(ModeHasPalette(kTeletextRow));
  for (const ScreenMode& mode : ModeTable) {
    EXPECT_EQ(ModeHasPalette(mode), mode.kind == ScreenKind::kBitmap) << mode.label;
  }
}

TEST(ShowProgramTest, EachPictureNamesItsSetUpPaletteAndSectors) {
  const std::vector<ShowSlide> slides = {
      Slide(1, {0, 1, 3, 7}, "P01", 0, 10), Slide(8, {7, 6, 5, 4, 3, 2, 1, 0}, "P02", 0, 90),
      Slide(1, {4, 4, 6, 7}, "P03", 0, 130), Slide(2, {0, 1, 2, 3, 4, 5, 6, 7}, "P04", 2, 10),
      Slide(4, {0, 7}, "P05", 2, 90)};
  const auto show = ReadShowText(ShowProgramText(slides, 0));
  ASSERT_TRUE(show);
  // A set-up for each different screen, in the order first used: four DATA lines after the
  // count at 270, so the pictures' DATA starts at 320.
  EXPECT_EQ(show->program, Program("3000", 320));
  EXPECT_EQ(show->set_ups, (std::vector<std::vector<int>>{kMode1, kMode8, kMode2, kMode4}));
  EXPECT_EQ(show->restore_line, 320);
  EXPECT_EQ(show->centiseconds, 0);
  EXPECT_EQ(show->pictures,
            (std::vector<ShowPicture>{
                {"$.P01", 1, "0011001133773377", 0, 10, 80, 0x3000},
                {"$.P02", 2, "7654321076543210", 0, 90, 40, 0x5800},
                {"$.P03", 1, "4444444466776677", 0, 130, 80, 0x3000},
                {":2.$.P04", 3, "0123456701234567", 2, 10, 80, 0x3000},
                {":2.$.P05", 4, "0000000077777777", 2, 90, 40, 0x5800},
            }));
  for (const std::string& line : show->lines) EXPECT_LT(line.size(), 238u);  // BASIC's line

  // Only ten-kilobyte screens leave BASIC the memory up to &5800.
  const auto small = ReadShowText(ShowProgramText({Slide(5, {0, 1, 3, 7}, "SCREEN", 0, 10)}, 1));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->program, Program("5800", 290));
  EXPECT_EQ(small->centiseconds, 100);
}

// A teletext screen has no palette, and is revealed by the teletext bit once the display has
// been on, black, since a vertical sync: the program of a show with one has three lines of its
// own, which a show of graphics screens alone never has.
TEST(ShowProgramTest, ATeletextScreenHasNoPaletteAndIsRevealedAfterAVerticalSync) {
  const ShowSlide teletext{&kTeletextRow, {}, "P02", 0, 50};
  const auto show =
      ReadShowText(ShowProgramText({Slide(8, {0, 1, 2, 3, 4, 5, 6, 7}, "P01", 0, 10), teletext}, 5));
  ASSERT_TRUE(show);
  EXPECT_EQ(show->set_ups, (std::vector<std::vector<int>>{kMode8, kTeletext}));
  EXPECT_EQ(show->pictures[1], (ShowPicture{"$.P02", 2, "", 0, 50, 4, 0x7C00}));
  std::vector<std::string> program = Program("5800", 300);
  program[7] = "80 PROCpalette(STRING$(16,\"0\"))";
  program[8] = "90 A%=154:X%=R%(Q%,0) AND &FD:CALL &FFF4";
  program.insert(program.begin() + 14,
                 "145 IF R%(Q%,0) AND 2 THEN A%=19:CALL &FFF4:A%=154:X%=R%(Q%,0):CALL &FFF4");
  EXPECT_EQ(show->program, program);
  // Every graphics layout has bit 1 clear, so the lines leave a graphics screen as it was.
  std::vector<ShowSlide> every;
  for (const ScreenMode& mode : ModeTable) {
    every.push_back({&mode, std::vector<int>(ModeHasPalette(mode) ? mode.colours : 0, 7), "P",
                     0, 10});
  }
  const auto all = ReadShowText(ShowProgramText(every, 0));
  ASSERT_TRUE(all);
  for (std::size_t k = 0; k < every.size(); ++k) {
    EXPECT_EQ(all->set_ups.at(all->pictures.at(k).set_up - 1)[0] & 2,
              ModeHasPalette(*every[k].mode) ? 0 : 2)
        << every[k].mode->label;
  }

  // A show of teletext alone keeps BASIC's memory up to &7C00.
  const auto alone = ReadShowText(ShowProgramText({teletext}, 0));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->program[1], "20 VDU 6:HIMEM=&7C00:DIM R%(9,14),B% 15");

  ShowSlide coloured = teletext;
  coloured.palette = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(ShowProgramText({coloured}, 0), "");
}

TEST(ShowProgramTest, RefusesWhatSHOWCannotDo) {
  const ShowSlide good = Slide(5, {0, 1, 3, 7}, "P01", 0, 10);
  auto with = [&](auto change) {
    ShowSlide slide = good;
    change(slide);
    return std::vector<ShowSlide>{slide};
  };
  const struct {
    const char* label;
    std::vector<ShowSlide> slides;
    int seconds;
  } cases[] = {
      {"no slides", {}, 0},
      {"328 seconds", {good}, 328},
      {"negative time", {good}, -1},
      {"no mode", with([](ShowSlide& s) { s.mode = nullptr; }), 0},
      {"palette of mode 1", with([](ShowSlide& s) { s.palette = {0, 7}; }), 0},
      {"colour 8", with([](ShowSlide& s) { s.palette = {0, 1, 3, 8}; }), 0},
      {"no name", with([](ShowSlide& s) { s.name = ""; }), 0},
      {"a quote in the name", with([](ShowSlide& s) { s.name = "P\"1"; }), 0},
      {"drive 1", with([](ShowSlide& s) { s.drive = 1; }), 0},
      {"before the disc", with([](ShowSlide& s) { s.start_sector = -1; }), 0},
      {"past the end of the disc", with([](ShowSlide& s) { s.start_sector = 761; }), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowProgramText(c.slides, c.seconds), "") << c.label;
  }
  EXPECT_NE(ShowProgramText(with([](ShowSlide& s) { s.start_sector = 760; }), 327), "");

  // The program and its DATA must fit in BASIC's memory below the lowest screen: the most
  // pictures a disc holds do, many more do not.
  const std::vector<ShowSlide> most(38, Slide(8, {0, 1, 2, 3, 4, 5, 6, 7}, "P38", 2, 760));
  EXPECT_NE(ShowProgramText(most, 327), "");
  const std::vector<ShowSlide> too_many(100, Slide(1, {0, 1, 3, 7}, "P99", 2, 720));
  EXPECT_EQ(ShowProgramText(too_many, 327), "");
}

}  // namespace
}  // namespace zarbex
