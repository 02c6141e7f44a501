#include "convert/files/slideshow_disc.h"

#include <gtest/gtest.h>

#include "convert/files/boot_disc.h"
#include "convert/files/dfs_reader.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_mode.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

using testing_support::DfsCatalogue;
using testing_support::ReadDfsCatalogue;

std::vector<unsigned char> Dump(int mode, int seed) {
  std::vector<unsigned char> bytes(FindScreenMode(mode)->screen_length);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(i * 7 + seed);
  }
  return bytes;
}

SlidePicture Picture(int mode, std::vector<int> palette, int seed) {
  return {mode, Dump(mode, seed), std::move(palette)};
}

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1) {
    lines.push_back(text.substr(at, cr - at));
  }
  EXPECT_EQ(at, text.size()) << "the last line has no CR";
  return lines;
}

// The program as BASIC receives it; the DATA lines follow.
const std::vector<std::string> kProgram = {
    "NEW",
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

std::vector<std::string> ProgramWith(const std::vector<std::string>& data) {
  std::vector<std::string> lines = kProgram;
  lines.insert(lines.end(), data.begin(), data.end());
  lines.push_back("RUN");
  return lines;
}

TEST(SlideshowDiscTest, HoldsTheLoaderTheProgramAndEveryPictureInItsOwnMode) {
  SlideshowContents contents;
  contents.title = "HOLIDAY";
  contents.slide_seconds = 0;
  contents.pictures = {Picture(2, {0, 1, 2, 3, 4, 5, 6, 7}, 1), Picture(8, {7, 6, 5, 4, 3, 2, 1, 0}, 2),
                       Picture(0, {4, 4}, 3), Picture(5, {0, 6, 6, 7}, 4)};
  TakeReportedErrors();
  const auto image = MakeSlideshowDisc(contents);
  ASSERT_TRUE(image);
  EXPECT_TRUE(TakeReportedErrors().empty());
  ASSERT_EQ(image->size(), 204800u);
  const auto cat = ReadDfsCatalogue(*image);
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->title, "HOLIDAY");
  EXPECT_EQ(cat->boot_option, 3);
  EXPECT_EQ(cat->sectors, 800);

  // The catalogue lists the files backwards from the end of the disc.
  ASSERT_EQ(cat->entries.size(), 6u);
  const testing_support::DfsEntry& boot = cat->entries[5];
  const testing_support::DfsEntry& show = cat->entries[4];
  EXPECT_EQ(boot.name, "!BOOT");
  EXPECT_EQ(boot.start_sector, 2);
  EXPECT_EQ(Text(boot.data), "*EXEC SHOW\r");
  EXPECT_EQ(show.name, "SHOW");
  EXPECT_EQ(show.start_sector, 3);
  const std::vector<std::string> lines = Lines(Text(show.data));
  EXPECT_EQ(lines, ProgramWith({
                       "170 DATA 4,0",
                       "180 DATA \"$.P01\",2,0,8,0,1,2,3,4,5,6,7",
                       "190 DATA \"$.P02\",5,224,8,7,6,5,4,3,2,1,0",
                       "200 DATA \"$.P03\",0,0,2,4,4",
                       "210 DATA \"$.P04\",5,0,4,0,6,6,7",
                   }));
  for (const std::string& line : lines) EXPECT_LT(line.size(), 238u);  // BASIC's input line

  const std::uint32_t loads[] = {0x33000, 0x35800, 0x33000, 0x35800};
  int next_sector = 3 + static_cast<int>((show.length + 255) / 256);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const testing_support::DfsEntry& file = cat->entries[3 - k];
    EXPECT_EQ(file.directory, '$');
    EXPECT_EQ(file.name, SlideFileName(k));
    EXPECT_EQ(file.load, loads[k]);
    EXPECT_EQ(file.exec, loads[k]);
    EXPECT_EQ(file.start_sector, next_sector);
    EXPECT_EQ(file.data, contents.pictures[k].screen);
    next_sector += static_cast<int>(file.length / 256);
  }
}

TEST(SlideshowDiscTest, TheTimeIsInCentiseconds) {
  const std::vector<SlidePicture> one = {Picture(4, {0, 7}, 0)};
  const struct {
    int seconds;
    const char* line;
  } cases[] = {{0, "170 DATA 1,0"}, {1, "170 DATA 1,100"}, {327, "170 DATA 1,32700"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Lines(SlideshowProgramText(one, {0}, c.seconds)),
              ProgramWith({c.line, "180 DATA \"$.P01\",4,0,2,0,7"}));
  }
  EXPECT_EQ(SlideshowProgramText(one, {0}, 328), "");
  EXPECT_EQ(SlideshowProgramText(one, {1}, 0), "");  // no side 1: DFS calls it drive 2
  EXPECT_EQ(SlideshowProgramText(one, {}, 0), "");
}

TEST(SlideshowDiscTest, AsManyPicturesFitAsTheSectorsAllow) {
  const struct {
    int mode;
    bool double_sided;
    int fit;
  } cases[] = {
      // 798 sectors after the catalogue: 80 for each 20K screen, 40 for each 10K screen.
      {0, false, 9}, {1, false, 9}, {2, false, 9}, {4, false, 19}, {5, false, 19},
      {8, false, 19}, {2, true, 18}, {8, true, 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.double_sided ? " .dsd" : " .ssd"));
    EXPECT_EQ(PicturesThatFit(std::vector<int>(60, c.mode), c.double_sided), c.fit);
    EXPECT_EQ(PicturesThatFit(std::vector<int>(3, c.mode), c.double_sided), 3);
    EXPECT_TRUE(SlideshowSides(std::vector<int>(c.fit, c.mode), c.double_sided));
    EXPECT_FALSE(SlideshowSides(std::vector<int>(c.fit + 1, c.mode), c.double_sided));

    SlideshowContents contents;
    contents.double_sided = c.double_sided;
    const int colours = FindScreenMode(c.mode)->colours;
    for (int k = 0; k <= c.fit; ++k) {
      contents.pictures.push_back(Picture(c.mode, std::vector<int>(colours, k % 8), k));
    }
    TakeReportedErrors();
    EXPECT_FALSE(MakeSlideshowDisc(contents));
    const std::vector<ReportedError> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message,
              ErrorMessageText("Too many pictures for the disc (" + std::to_string(c.fit + 1) +
                               ") in MakeSlideshowDisc()."));
    EXPECT_EQ(reports[0].detail, std::to_string(c.fit) + " of them fit on it.");
    contents.pictures.pop_back();
    EXPECT_TRUE(MakeSlideshowDisc(contents));
    EXPECT_TRUE(TakeReportedErrors().empty());
  }
  // A mix: nine 20K screens leave room for one 10K screen, not two.
  EXPECT_EQ(PicturesThatFit({2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 5}, false), 10);
  EXPECT_FALSE(SlideshowSides({2, 3}, false));
}

TEST(SlideshowDiscTest, ADoubleSidedDiscGoesOnToDriveTwo) {
  SlideshowContents contents;
  contents.title = "TWO SIDES";
  contents.double_sided = true;
  for (int k = 0; k < 11; ++k) contents.pictures.push_back(Picture(1, {0, 1, 3, 7}, k));
  const auto image = MakeSlideshowDisc(contents);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 409600u);

  const auto first = ReadDfsCatalogue(testing_support::DsdSide(*image, 0));
  const auto second = ReadDfsCatalogue(testing_support::DsdSide(*image, 1));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->title, "TWO SIDES");
  EXPECT_EQ(first->boot_option, 3);
  ASSERT_EQ(first->entries.size(), 11u);  // !BOOT, SHOW and nine screens
  EXPECT_EQ(first->entries[0].name, "P09");
  EXPECT_EQ(second->title, "TWO SIDES");
  EXPECT_EQ(second->boot_option, 0);
  EXPECT_EQ(second->sectors, 800);
  ASSERT_EQ(second->entries.size(), 2u);
  EXPECT_EQ(second->entries[1].name, "P10");
  EXPECT_EQ(second->entries[1].start_sector, 2);
  EXPECT_EQ(second->entries[1].data, contents.pictures[9].screen);
  EXPECT_EQ(second->entries[0].name, "P11");
  EXPECT_EQ(second->entries[0].data, contents.pictures[10].screen);

  const std::vector<std::string> lines = Lines(Text(first->entries[9].data));
  ASSERT_EQ(first->entries[9].name, "SHOW");
  ASSERT_EQ(lines.size(), kProgram.size() + 1 + 11 + 1);
  EXPECT_EQ(lines[kProgram.size() + 9], "260 DATA \"$.P09\",1,0,4,0,1,3,7");
  EXPECT_EQ(lines[kProgram.size() + 10], "270 DATA \":2.$.P10\",1,0,4,0,1,3,7");
  EXPECT_EQ(lines[kProgram.size() + 11], "280 DATA \":2.$.P11\",1,0,4,0,1,3,7");

  // Without room on side 0, a single-sided disc refuses what a double-sided one holds.
  contents.double_sided = false;
  TakeReportedErrors();
  EXPECT_FALSE(MakeSlideshowDisc(contents));
  EXPECT_EQ(TakeReports().size(), 1u);
}

TEST(SlideshowDiscTest, RefusesWhatCannotGoOnTheDisc) {
  const SlidePicture good = Picture(5, {0, 1, 3, 7}, 0);
  const struct {
    const char* label;
    std::vector<SlidePicture> pictures;
    int seconds;
    std::string title;
    std::string reason;
  } cases[] = {
      {"no pictures", {}, 0, "", "No pictures for the slideshow in MakeSlideshowDisc()."},
      {"mode 6", {good, {6, Dump(5, 0), {0, 1}}}, 0, "",
       "Invalid screen mode parameter passed (6) in MakeSlideshowDisc()."},
      {"mode 7", {good, {7, Dump(7, 0), {0, 1, 2, 3, 4, 5, 6, 7}}}, 0, "",
       "Invalid screen mode parameter passed (7) in MakeSlideshowDisc()."},
      {"dump of another mode", {good, {2, Dump(5, 0), {0, 1, 2, 3, 4, 5, 6, 7}}}, 0, "",
       "Screen dump of the wrong length (10240) in MakeSlideshowDisc()."},
      {"palette too short", {{1, Dump(1, 0), {0, 7}}}, 0, "",
       "Wrong number of palette colours (2) in MakeSlideshowDisc()."},
      {"colour 9", {{4, Dump(4, 0), {0, 9}}}, 0, "",
       "Physical colour out of range (9) in MakeSlideshowDisc()."},
      {"328 seconds", {good}, 328, "", "Slide time out of range (328) in MakeSlideshowDisc()."},
      {"negative time", {good}, -1, "", "Slide time out of range (-1) in MakeSlideshowDisc()."},
      {"title of 13", {good}, 0, "ABCDEFGHIJKLM",
       "Invalid disc title (ABCDEFGHIJKLM) in MakeDfsImage()."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TakeReportedErrors();
    SlideshowContents contents;
    contents.pictures = c.pictures;
    contents.slide_seconds = c.seconds;
    contents.title = c.title;
    EXPECT_FALSE(MakeSlideshowDisc(contents));
    EXPECT_EQ(TakeReportedErrors(), std::vector<std::string>{ErrorMessageText(c.reason)});
  }
}

TEST(SlideshowDiscTest, WritesTheDiscOrNothing) {
  const testing_support::TempDir dir;
  SlideshowContents contents;
  contents.pictures = {Picture(8, {0, 1, 2, 3, 4, 5, 6, 7}, 5)};
  TakeReportedErrors();
  ASSERT_TRUE(WriteSlideshowDisc(contents, dir.File("show.ssd")));
  const std::string written = testing_support::ReadFileBytes(dir.File("show.ssd"));
  EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()),
            *MakeSlideshowDisc(contents));
  const std::string nowhere = dir.File("missing/show.ssd");
  EXPECT_FALSE(WriteSlideshowDisc(contents, nowhere));
  EXPECT_EQ(TakeReportedErrors(),
            std::vector<std::string>{ErrorMessageText("Unable to create file (" + nowhere +
                                                      ") in WriteSlideshowDisc().")});
  contents.pictures.clear();
  EXPECT_FALSE(WriteSlideshowDisc(contents, dir.File("empty.ssd")));
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"show.ssd"});
}

}  // namespace
}  // namespace zarbex
