/*
 * Builds slideshow disc images with MakeSlideshowDisc and WriteSlideshowDisc and reads them back.
 * ReadDfsCatalogue gives each side's files, and ReadShowText parses the SHOW program so its DATA
 * can be checked against those files. The helpers make screen dumps of the right length for a
 * mode, and they compare each picture's DATA row with its catalogue entry. The tests cover where
 * files go on the disc, how many pictures fit on one or two sides, teletext pictures among
 * graphics ones, refusals with their reported messages, and writing a file. TakeReportedErrors is
 * called before each call under test, so only that call's reports are checked.
 */
#include "convert/files/slideshow_disc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "convert/files/boot_disc.h"
#include "convert/files/dfs_reader.h"
#include "convert/files/show_reader.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_mode.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

using testing_support::DfsCatalogue;
using testing_support::ReadDfsCatalogue;

// Fills a dump of exactly the mode's screen length with the low byte of i*7+seed. The length then
// passes the disc's checks, and pictures with different seeds hold different bytes. The mode must
// be in the screen table, because the result of FindScreenMode is dereferenced without a check.
std::vector<unsigned char> Dump(int mode, int seed) {
  std::vector<unsigned char> bytes(FindScreenMode(mode)->screen_length);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(i * 7 + seed);
  }
  return bytes;
}

// The braced values follow SlidePicture's field order: mode, screen bytes, palette entries.
SlidePicture Picture(int mode, std::vector<int> palette, int seed) {
  return {mode, Dump(mode, seed), std::move(palette)};
}

// SHOW is stored on the disc as bytes, but ReadShowText takes a string.
std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every picture's DATA in SHOW says where its file is, as the catalogue of its side has it, and
// the file holds the picture's screen.
void ExpectDataMatchesFiles(const testing_support::ShowText& show,
                            const std::vector<SlidePicture>& pictures,
                            const std::vector<testing_support::DfsCatalogue>& sides) {
  // Asserting the counts first means the loop below never indexes past show.pictures.
  ASSERT_EQ(show.pictures.size(), pictures.size());
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    SCOPED_TRACE("picture " + std::to_string(k + 1));
    const testing_support::ShowPicture& data = show.pictures[k];
    const ScreenMode& mode = *FindScreenMode(pictures[k].mode);
    // Drive 0 reads the first catalogue, and any other drive (2 in these tests) reads the second.
    // If only one catalogue is passed, sides.at throws for a non-zero drive, and gtest reports
    // that as a failure.
    const testing_support::DfsCatalogue& side = sides.at(data.drive == 0 ? 0 : 1);
    // Files are looked up by name, so the check does not depend on the order of catalogue entries.
    const auto file = std::find_if(side.entries.begin(), side.entries.end(),
                                   [&](const auto& e) { return e.name == SlideFileName(k); });
    ASSERT_NE(file, side.entries.end());
    // The name given to *LOAD carries a drive prefix only when the file is off drive 0. For
    // example, picture index 10 on drive 2 is :2.$.P11.
    EXPECT_EQ(data.load_name,
              (data.drive == 0 ? "$." : ":2.$.") + SlideFileName(static_cast<int>(k)));
    EXPECT_EQ(data.start_sector, file->start_sector);
    // The sector count is the length rounded up to whole 256-byte sectors: a 1000-byte teletext
    // screen gives 4, a 10240-byte screen gives 40.
    EXPECT_EQ(data.sectors, static_cast<int>((file->length + 255) / 256));
    EXPECT_EQ(data.address, mode.load_address);
    // The catalogue load address is the mode's own, with the same 0x30000 high bits as !BOOT's;
    // exec equals load.
    EXPECT_EQ(file->load, 0x30000 | mode.load_address);
    EXPECT_EQ(file->exec, file->load);
    EXPECT_EQ(file->data, pictures[k].screen);
    // The palette text must equal what PaletteEntryDigits makes from the picture's own mode and
    // entries.
    EXPECT_EQ(data.palette, PaletteEntryDigits(mode, pictures[k].palette));
  }
}

TEST(SlideshowDiscTest, HoldsTheLoaderTheProgramAndEveryPictureInItsOwnMode) {
  SlideshowContents contents;
  contents.title = "HOLIDAY";
  contents.slide_seconds = 0;
  // Each of the four modes gets as many palette entries as it has colours. Since the modes all
  // differ, SHOW holds four set-ups, and slide_seconds 0 gives 0 centiseconds.
  contents.pictures = {Picture(2, {0, 1, 2, 3, 4, 5, 6, 7}, 1), Picture(8, {7, 6, 5, 4, 3, 2, 1, 0}, 2),
                       Picture(0, {4, 4}, 3), Picture(5, {0, 6, 6, 7}, 4)};
  TakeReportedErrors();
  const auto image = MakeSlideshowDisc(contents);
  ASSERT_TRUE(image);
  EXPECT_TRUE(TakeReportedErrors().empty());
  // A single-sided image is always 800 sectors of 256 bytes, 204800 bytes, however few pictures it
  // holds.
  ASSERT_EQ(image->size(), 204800u);
  const auto cat = ReadDfsCatalogue(*image);
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->title, "HOLIDAY");
  EXPECT_EQ(cat->boot_option, 2);  // *RUN !BOOT
  EXPECT_EQ(cat->sectors, 800);

  // The catalogue lists the files backwards from the end of the disc.
  ASSERT_EQ(cat->entries.size(), 6u);
  const testing_support::DfsEntry& boot = cat->entries[5];
  const testing_support::DfsEntry& show = cat->entries[4];
  EXPECT_EQ(boot.name, "!BOOT");
  // Sectors 0 and 1 hold the catalogue, so !BOOT starts at 2. Being one sector long, it leaves
  // SHOW to start at 3.
  EXPECT_EQ(boot.start_sector, 2);
  EXPECT_EQ(boot.load, 0x30900u);  // &FFFF0900: run in the I/O processor
  EXPECT_EQ(boot.exec, 0x30900u);
  EXPECT_EQ(boot.data, ShowLoaderCode());
  EXPECT_EQ(show.name, "SHOW");
  EXPECT_EQ(show.start_sector, 3);
  const auto text = testing_support::ReadShowText(Text(show.data));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->set_ups.size(), 4u);
  EXPECT_EQ(text->centiseconds, 0);
  ExpectDataMatchesFiles(*text, contents.pictures, {*cat});

  // In the order they are shown, one after another from the first track after SHOW: every
  // picture's length is whole tracks, so none is read a track more than it needs.
  int next = (3 + static_cast<int>((show.length + 255) / 256) + 9) / 10 * 10;
  // next is rounded up to a multiple of 10 from the sector just past SHOW. If SHOW were 6 sectors
  // long, (3+6+9)/10*10 gives 10. Pictures are listed from entries[3] down to entries[0]. Each
  // mode 2 screen then adds 80 sectors, and each mode 8 or mode 5 screen adds 40.
  for (int k = 0; k < 4; ++k) {
    const testing_support::DfsEntry& file = cat->entries[3 - k];
    EXPECT_EQ(file.name, SlideFileName(k));
    EXPECT_EQ(file.start_sector, next);
    next += static_cast<int>(file.length / 256);
  }
}

TEST(SlideshowDiscTest, AsManyPicturesFitAsTheSectorsAllow) {
  const struct {
    int mode;
    bool double_sided;
    int fit;
  } cases[] = {
      // 800 sectors less track 0 (the catalogue, !BOOT and SHOW): 80 for each 20K screen, 40
      // for each 10K screen.
      {0, false, 9}, {1, false, 9}, {2, false, 9}, {4, false, 19}, {5, false, 19},
      {8, false, 19}, {2, true, 18}, {8, true, 38},
      // Four sectors each: the catalogues' 31 files are full first (29 beside !BOOT and SHOW).
      {7, false, 29}, {7, true, 60},
  };
  // Each mode's fit is checked four ways. Sixty pictures are cut down to the fit, and three always
  // fit. SlideshowPlaces takes exactly the fit. MakeSlideshowDisc refuses one more with a single
  // report, then accepts once the extra picture is dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.double_sided ? " .dsd" : " .ssd"));
    // Worked example: 800-10 = 790 free sectors hold 9 screens of 80 (720 used, 70 left) or 19 of
    // 40 (760 used, 30 left). A second side also starts its pictures at sector 10 and holds as
    // many again, giving 18 and 38.
    EXPECT_EQ(PicturesThatFit(std::vector<int>(60, c.mode), c.double_sided), c.fit);
    EXPECT_EQ(PicturesThatFit(std::vector<int>(3, c.mode), c.double_sided), 3);
    EXPECT_TRUE(SlideshowPlaces(std::vector<int>(c.fit, c.mode), c.double_sided));
    EXPECT_FALSE(SlideshowPlaces(std::vector<int>(c.fit + 1, c.mode), c.double_sided));

    SlideshowContents contents;
    contents.double_sided = c.double_sided;
    const ScreenMode& row = *FindScreenMode(c.mode);
    // The palette length must match the mode's colours, and mode 7 takes no palette. Entries k % 8
    // stay within physical colours 0 to 7, since colour 9 is refused elsewhere.
    const int colours = ModeHasPalette(row) ? row.colours : 0;
    // k runs up to the fit inclusive, which makes fit+1 pictures, one too many.
    for (int k = 0; k <= c.fit; ++k) {
      contents.pictures.push_back(Picture(c.mode, std::vector<int>(colours, k % 8), k));
    }
    TakeReportedErrors();
    EXPECT_FALSE(MakeSlideshowDisc(contents));
    // TakeReports keeps message and detail apart. The message names how many pictures were given,
    // and the detail names how many fit.
    const std::vector<ReportedError> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message,
              ErrorMessageText("Too many pictures for the disc (" + std::to_string(c.fit + 1) +
                               ") in MakeSlideshowDisc()."));
    EXPECT_EQ(reports[0].detail, std::to_string(c.fit) + " of them fit on it.");
    // Dropping the extra picture leaves exactly the fit, which must now build with no reports.
    contents.pictures.pop_back();
    EXPECT_TRUE(MakeSlideshowDisc(contents));
    EXPECT_TRUE(TakeReportedErrors().empty());
  }
  // Mixed modes count each picture by its own screen: nine 20K screens leave room for one 10K
  // screen, not two; a double-sided disc goes on to side 2 with whatever fits there.
  EXPECT_EQ(PicturesThatFit({2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 5}, false), 10);
  // Seventeen mode 8 screens use 680 sectors, and the mode 1 screen adds 80 to make 760. The last
  // mode 8 screen needs 40 but only 30 are left, so 18 fit.
  EXPECT_EQ(PicturesThatFit({8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 1, 8}, false), 18);
  std::vector<int> mixed;
  for (int k = 0; k < 40; ++k) mixed.push_back(k % 2 == 0 ? 1 : 5);  // 120 sectors a pair
  EXPECT_EQ(PicturesThatFit(mixed, false), 12);  // a 13th would need sectors of track 0
  // The second side takes another six pairs, 24 in all.
  EXPECT_EQ(PicturesThatFit(mixed, true), 24);
  // A list holding mode 3 never places.
  EXPECT_FALSE(SlideshowPlaces({2, 3}, false));
}

// A teletext picture goes between graphics ones like any other: 1000 bytes loaded at &7C00 and
// read as four sectors, no palette, its own set-up; the screen after it starts a track again.
// On a double-sided disc it may be the one on drive 2.
TEST(SlideshowDiscTest, TeletextPicturesGoBetweenGraphicsOnes) {
  SlideshowContents contents;
  // The modes are 2, 7, 1 and 7. The two teletext pictures share one set-up, making three in all,
  // and teletext takes an empty palette.
  contents.pictures = {Picture(2, {0, 1, 2, 3, 4, 5, 6, 7}, 1), Picture(7, {}, 2),
                       Picture(1, {0, 1, 3, 7}, 3), Picture(7, {}, 4)};
  TakeReportedErrors();
  const auto image = MakeSlideshowDisc(contents);
  ASSERT_TRUE(image);
  EXPECT_TRUE(TakeReportedErrors().empty());
  const auto cat = ReadDfsCatalogue(*image);
  ASSERT_TRUE(cat);
  ASSERT_EQ(cat->entries.size(), 6u);
  const auto text = testing_support::ReadShowText(Text(cat->entries[4].data));
  ASSERT_TRUE(text);
  ExpectDataMatchesFiles(*text, contents.pictures, {*cat});
  ASSERT_EQ(text->set_ups.size(), 3u);
  // set_up is 1-based, hence the -1 when indexing set_ups.
  EXPECT_EQ(text->set_ups[text->pictures[1].set_up - 1][0], 0x4B);
  EXPECT_EQ(text->pictures[3].set_up, text->pictures[1].set_up);
  // Entries run backwards from the end: [5] is !BOOT, [4] is SHOW, and [3] down to [0] are the
  // pictures in order. So [2] is the second picture.
  const testing_support::DfsEntry& teletext = cat->entries[2];
  EXPECT_EQ(teletext.name, "P02");
  // The teletext file loads at 0x7C00, with the same 0x30000 high bits as the other files.
  EXPECT_EQ(teletext.load, 0x37C00u);
  EXPECT_EQ(teletext.length, 1000u);
  EXPECT_EQ(text->pictures[1].sectors, 4);
  EXPECT_EQ(text->pictures[1].palette, "");
  // Its 1000 bytes need only 4 sectors, yet the file starts on a track boundary and the next file
  // starts a whole track later.
  EXPECT_EQ(teletext.start_sector % 10, 0);
  EXPECT_EQ(cat->entries[1].start_sector, teletext.start_sector + 10);

  // Nine 20K screens fill side 0; the mode 1 and mode 7 pictures after them go to side 2.
  contents.pictures.clear();
  for (int k = 0; k < 9; ++k) contents.pictures.push_back(Picture(2, {0, 1, 2, 3, 4, 5, 6, 7}, k));
  // Nine 80-sector screens leave 70 sectors on side 0. The mode 1 screen needs 80, so it goes to
  // side 2, and the teletext screen follows it there even though one track on side 0 could still
  // hold it.
  contents.pictures.push_back(Picture(1, {0, 1, 3, 7}, 9));
  contents.pictures.push_back(Picture(7, {}, 10));
  contents.double_sided = true;
  const auto both = MakeSlideshowDisc(contents);
  ASSERT_TRUE(both);
  // DsdSide takes one side out of the double-sided image so each catalogue can be read on its own.
  const auto first = ReadDfsCatalogue(testing_support::DsdSide(*both, 0));
  const auto second = ReadDfsCatalogue(testing_support::DsdSide(*both, 1));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Side 0 lists !BOOT, SHOW and nine pictures, which puts SHOW at entries[9].
  const auto shown = testing_support::ReadShowText(Text(first->entries[9].data));
  ASSERT_TRUE(shown);
  ExpectDataMatchesFiles(*shown, contents.pictures, {*first, *second});
  EXPECT_EQ(shown->pictures[10].load_name, ":2.$.P11");
}

TEST(SlideshowDiscTest, ADoubleSidedDiscGoesOnToDriveTwo) {
  SlideshowContents contents;
  contents.title = "TWO SIDES";
  contents.double_sided = true;
  contents.slide_seconds = 12;
  // These are eleven 80-sector mode 1 screens. Nine fit in side 0's 790 sectors, and the last two
  // go to side 2.
  for (int k = 0; k < 11; ++k) contents.pictures.push_back(Picture(1, {0, 1, 3, 7}, k));
  const auto image = MakeSlideshowDisc(contents);
  ASSERT_TRUE(image);
  // The image is two sides of 204800 bytes each.
  ASSERT_EQ(image->size(), 409600u);

  const auto first = ReadDfsCatalogue(testing_support::DsdSide(*image, 0));
  const auto second = ReadDfsCatalogue(testing_support::DsdSide(*image, 1));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->title, "TWO SIDES");
  EXPECT_EQ(first->boot_option, 2);
  ASSERT_EQ(first->entries.size(), 11u);  // !BOOT, SHOW and nine screens
  EXPECT_EQ(first->entries[0].name, "P09");
  EXPECT_EQ(second->title, "TWO SIDES");
  // Only side 0 boots. Side 2 has boot option 0 but keeps the same title.
  EXPECT_EQ(second->boot_option, 0);
  EXPECT_EQ(second->sectors, 800);
  ASSERT_EQ(second->entries.size(), 2u);
  EXPECT_EQ(second->entries[1].name, "P10");
  EXPECT_EQ(second->entries[1].start_sector, 10);  // the first whole track after the catalogue
  EXPECT_EQ(second->entries[0].name, "P11");
  // P11 follows P10's 80 sectors: 10 + 80 = 90.
  EXPECT_EQ(second->entries[0].start_sector, 90);

  ASSERT_EQ(first->entries[9].name, "SHOW");
  const auto text = testing_support::ReadShowText(Text(first->entries[9].data));
  ASSERT_TRUE(text);
  // slide_seconds of 12 becomes 1200 centiseconds in SHOW's DATA.
  EXPECT_EQ(text->centiseconds, 1200);
  // Picture indices 0 to 8 load from drive 0, and 9 and 10 load from drive 2.
  EXPECT_EQ(text->pictures[8].drive, 0);
  EXPECT_EQ(text->pictures[9].drive, 2);
  EXPECT_EQ(text->pictures[10].drive, 2);
  ExpectDataMatchesFiles(*text, contents.pictures, {*first, *second});

  // Without room on side 0, a single-sided disc refuses what a double-sided one holds.
  contents.double_sided = false;
  TakeReportedErrors();
  // With the same eleven pictures, only nine fit on one side, so the call gives no image and one
  // report.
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
      {"mode 7 with a palette", {good, {7, Dump(7, 0), {0, 1, 2, 3, 4, 5, 6, 7}}}, 0, "",
       "Wrong number of palette colours (8) in MakeSlideshowDisc()."},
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
  // Each case must give no image and exactly one report with the given reason. In cases where a
  // good picture comes first, the checks reach pictures after the first. The title's reason names
  // MakeDfsImage rather than MakeSlideshowDisc.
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
  // The written file must hold the same bytes that MakeSlideshowDisc returns.
  ASSERT_TRUE(WriteSlideshowDisc(contents, dir.File("show.ssd")));
  const std::string written = testing_support::ReadFileBytes(dir.File("show.ssd"));
  EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()),
            *MakeSlideshowDisc(contents));
  // The missing folder is not created. The write fails with one report naming the full path.
  const std::string nowhere = dir.File("missing/show.ssd");
  EXPECT_FALSE(WriteSlideshowDisc(contents, nowhere));
  EXPECT_EQ(TakeReportedErrors(),
            std::vector<std::string>{ErrorMessageText("Unable to create file (" + nowhere +
                                                      ") in WriteSlideshowDisc().")});
  // With no pictures, the write is refused with one report.
  contents.pictures.clear();
  EXPECT_FALSE(WriteSlideshowDisc(contents, dir.File("empty.ssd")));
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  // Only show.ssd is left, so neither failed call created a file or a folder.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"show.ssd"});
}

}  // namespace
}  // namespace zarbex
