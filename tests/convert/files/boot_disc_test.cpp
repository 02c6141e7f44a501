/*
 * Checks the 800-sector DFS disc made by MakeBootDisc for each screen mode. The disc holds !BOOT,
 * SHOW and $.SCREEN, and the test reads it back with the test-side DFS catalogue reader and SHOW
 * text parser. Other tests cover the double-sided form, which is side 0 plus a formatted empty
 * side 1. Further tests cover each refusal and its reported message, and the mapping of palette
 * rows to the eight fixed colours with NearestFixedColour. Disc titles from file names, writing
 * through WriteBootDisc, and the interactive SaveBootDisc path are covered too. Reported errors
 * are collected globally, so each test first calls TakeReportedErrors to drop earlier reports
 * before checking its own.
 */
#include "convert/files/boot_disc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert/dither/colour_distance.h"
#include "convert/files/dfs_reader.h"
#include "convert/files/show_reader.h"
#include "convert/machine/report_error.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

// One parameter set for the mode tests, pairing the input mode, dump and palette with the
// catalogue and SHOW values expected back.
struct BootCase {
  const char* label;
  int mode;
  // One physical colour per logical slot of the mode; mode 7 takes none.
  std::vector<int> palette;
  std::uint32_t load;  // the 18-bit catalogue field: the I/O processor address
  std::uint32_t length;
  const char* entries;  // the sixteen palette entries SHOW sets
  int video_control;    // the pixel layout SHOW sets
};

// Lets gtest print a failing parameter by its label instead of its raw bytes.
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.label; }

std::vector<BootCase> BootCases() {
  // Modes 0 to 2 load at 0x33000 with 0x5000 bytes, modes 4, 5 and 8 at 0x35800 with 0x2800, and
  // mode 7 at 0x37C00 with 1000. In the entries string, mode 0's two colours fill eight digits
  // each, mode 2's eight colours repeat twice, and mode 1's {7, 3, 1, 0} become 7733773311001100.
  return {
      {"mode 0 default", 0, {0, 7}, 0x33000, 0x5000, "0000000077777777", 0x9C},
      {"mode 0 both slots the same", 0, {4, 4}, 0x33000, 0x5000, "4444444444444444", 0x9C},
      {"mode 1 reordered", 1, {7, 3, 1, 0}, 0x33000, 0x5000, "7733773311001100", 0xD8},
      {"mode 2 default", 2, {0, 1, 2, 3, 4, 5, 6, 7}, 0x33000, 0x5000, "0123456701234567", 0xF4},
      {"mode 2 repeated", 2, {6, 6, 0, 0, 6, 2, 2, 7}, 0x33000, 0x5000, "6600622766006227", 0xF4},
      {"mode 4 reversed", 4, {7, 0}, 0x35800, 0x2800, "7777777700000000", 0x88},
      {"mode 5 repeated", 5, {2, 5, 2, 5}, 0x35800, 0x2800, "2255225522552255", 0xC4},
      {"mode 8 default", 8, {0, 1, 2, 3, 4, 5, 6, 7}, 0x35800, 0x2800, "0123456701234567", 0xE0},
      {"mode 8 reversed", 8, {7, 6, 5, 4, 3, 2, 1, 0}, 0x35800, 0x2800, "7654321076543210", 0xE0},
      // Coloured by its codes: no palette; its 1000 bytes are read as four sectors.
      {"mode 7", 7, {}, 0x37C00, 1000, "", 0x4B},
  };
}

// Byte i is (i * 13 + seed) truncated to a byte. The tests pass the mode as the seed, so each
// mode's dump differs.
std::vector<unsigned char> Dump(std::size_t length, int seed) {
  std::vector<unsigned char> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 13 + seed);
  return bytes;
}

// ReadShowText takes a string, so catalogue file bytes are converted first.
std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

class BootDiscTest : public ::testing::TestWithParam<BootCase> {};

// The disc is a show of the one picture: !BOOT starts SHOW, which shows $.SCREEN and keeps it.
TEST_P(BootDiscTest, HoldsTheScreenAndTheProgramsThatShowIt) {
  const BootCase& c = GetParam();
  TakeReportedErrors();
  const std::vector<unsigned char> dump = Dump(c.length, c.mode);
  const auto image = MakeBootDisc({c.mode, dump, c.palette, "MY PICTURE"});
  ASSERT_TRUE(image);
  EXPECT_TRUE(TakeReportedErrors().empty());
  // 800 sectors of 256 bytes, a single side of 80 tracks of 10 sectors.
  ASSERT_EQ(image->size(), 204800u);

  const auto cat = testing_support::ReadDfsCatalogue(*image);
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->title, "MY PICTURE");
  EXPECT_EQ(cat->boot_option, 2);  // *RUN !BOOT
  EXPECT_EQ(cat->sectors, 800);
  ASSERT_EQ(cat->entries.size(), 3u);

  // !BOOT first on the disc, then SHOW, then the screen: the catalogue lists them backwards.
  const testing_support::DfsEntry& screen = cat->entries[0];
  const testing_support::DfsEntry& show = cat->entries[1];
  const testing_support::DfsEntry& boot = cat->entries[2];
  EXPECT_EQ(boot.name, "!BOOT");
  // Sectors 0 and 1 hold the catalogue. !BOOT starts at 2 and SHOW at 3, so !BOOT fits in one
  // sector.
  EXPECT_EQ(boot.start_sector, 2);
  EXPECT_EQ(boot.data, ShowLoaderCode());
  EXPECT_EQ(show.name, "SHOW");
  EXPECT_EQ(show.start_sector, 3);

  EXPECT_EQ(screen.directory, '$');
  EXPECT_EQ(screen.name, "SCREEN");
  EXPECT_EQ(screen.load, c.load);
  EXPECT_EQ(screen.exec, c.load);
  EXPECT_EQ(screen.length, c.length);
  EXPECT_EQ(screen.start_sector, 10);  // a track of its own
  EXPECT_EQ(screen.data, dump);

  const auto text = testing_support::ReadShowText(Text(show.data));
  ASSERT_TRUE(text);
  ASSERT_EQ(text->pictures.size(), 1u);
  const testing_support::ShowPicture& picture = text->pictures[0];
  EXPECT_EQ(picture.load_name, "$.SCREEN");
  EXPECT_EQ(picture.palette, c.entries);
  EXPECT_EQ(picture.drive, 0);
  EXPECT_EQ(picture.start_sector, screen.start_sector);
  // The count rounds up to whole sectors. 0x5000 bytes give 80 sectors, and mode 7's 1000 bytes
  // give (1000 + 255) / 256 = 4.
  EXPECT_EQ(picture.sectors, static_cast<int>((c.length + 255) / 256));
  // SHOW loads to the low 16 bits of the catalogue load address, for example 0x33000 gives 0x3000
  // and 0x37C00 gives 0x7C00.
  EXPECT_EQ(picture.address, c.load & 0xFFFF);
  EXPECT_EQ(text->centiseconds, 0);
  ASSERT_EQ(text->set_ups.size(), 1u);
  // The first set-up byte is the video control value listed per mode in BootCases.
  EXPECT_EQ(text->set_ups[0][0], c.video_control);
}

// On a .dsd the same side 0 and an empty, formatted side 1, tracks interleaved: a reader of
// double-sided images finds both sides.
TEST_P(BootDiscTest, ADoubleSidedDiscHasBothSides) {
  const BootCase& c = GetParam();
  const std::vector<unsigned char> dump = Dump(c.length, c.mode);
  const auto single = MakeBootDisc({c.mode, dump, c.palette, "MY PICTURE"});
  // The trailing true asks for the double-sided .dsd form of the same contents.
  const auto both = MakeBootDisc({c.mode, dump, c.palette, "MY PICTURE", true});
  ASSERT_TRUE(single);
  ASSERT_TRUE(both);
  // Two sides of 204800 bytes each.
  ASSERT_EQ(both->size(), 409600u);
  // Side 0, rebuilt by taking every other 10-sector track, equals the single-sided image byte for
  // byte.
  EXPECT_EQ(testing_support::DsdSide(*both, 0), *single);
  const auto side1 = testing_support::ReadDfsCatalogue(testing_support::DsdSide(*both, 1));
  ASSERT_TRUE(side1);
  EXPECT_EQ(side1->title, "MY PICTURE");
  EXPECT_EQ(side1->sectors, 800);
  EXPECT_TRUE(side1->entries.empty());
}

// gtest test names may hold only letters, digits and underscores, so each other character of the
// label becomes '_'. For example, "mode 0 default" becomes mode_0_default.
INSTANTIATE_TEST_SUITE_P(Modes, BootDiscTest, ::testing::ValuesIn(BootCases()),
                         [](const ::testing::TestParamInfo<BootCase>& info) {
                           std::string name = info.param.label;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Each bad input must make MakeBootDisc return nothing and report exactly one error. The disc
// title is only checked further down, so its message names MakeDfsImage. The mode 7 dump of 1024
// bytes shows that mode 7 needs exactly its 1000 bytes.
TEST(BootDiscTest, RefusesContentsThatDoNotFit) {
  const std::vector<int> eight = {0, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* label;
    BootDiscContents contents;
    const char* reason;
  } cases[] = {
      {"mode 3", {3, Dump(0x4000, 0), {0, 7}, ""},
       "Invalid screen mode parameter passed (3) in MakeBootDisc()."},
      {"mode -1", {-1, Dump(0x5000, 0), {0, 7}, ""},
       "Invalid screen mode parameter passed (-1) in MakeBootDisc()."},
      {"mode 7 with a palette", {7, Dump(1000, 0x20), eight, ""},
       "Wrong number of palette colours (8) in MakeBootDisc()."},
      {"mode 7 dump of all 1024 bytes", {7, Dump(1024, 0x20), {}, ""},
       "Screen dump of the wrong length (1024) in MakeBootDisc()."},
      {"mode 2 dump of mode 5's size", {2, Dump(0x2800, 0), eight, ""},
       "Screen dump of the wrong length (10240) in MakeBootDisc()."},
      {"mode 8 dump one byte short", {8, Dump(0x27FF, 0), eight, ""},
       "Screen dump of the wrong length (10239) in MakeBootDisc()."},
      {"mode 1 with eight colours", {1, Dump(0x5000, 0), eight, ""},
       "Wrong number of palette colours (8) in MakeBootDisc()."},
      {"mode 4 with no palette", {4, Dump(0x2800, 0), {}, ""},
       "Wrong number of palette colours (0) in MakeBootDisc()."},
      {"physical colour 8", {0, Dump(0x5000, 0), {0, 8}, ""},
       "Physical colour out of range (8) in MakeBootDisc()."},
      {"physical colour -1", {5, Dump(0x2800, 0), {0, 1, -1, 3}, ""},
       "Physical colour out of range (-1) in MakeBootDisc()."},
      {"title of 13", {0, Dump(0x5000, 0), {0, 7}, "ABCDEFGHIJKLM"},
       "Invalid disc title (ABCDEFGHIJKLM) in MakeDfsImage()."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TakeReportedErrors();
    EXPECT_FALSE(MakeBootDisc(c.contents));
    // ErrorMessageText wraps each reason into the exact text that the error reporter records.
    EXPECT_EQ(TakeReportedErrors(), std::vector<std::string>{ErrorMessageText(c.reason)});
  }
}

// PhysicalColoursFor reads one mode's palette row and gives the nearest fixed colour index for
// each of that mode's slots. The default rows give the values checked here.
TEST(BootDiscTest, TakesPhysicalColoursFromThePaletteRow) {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  EXPECT_EQ(PhysicalColoursFor(palette, 2), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(PhysicalColoursFor(palette, 1), (std::vector<int>{0, 1, 3, 7}));
  EXPECT_EQ(PhysicalColoursFor(palette, 4), (std::vector<int>{0, 7}));

  // Repeated and reordered slots, and colours that are not fixed ones, in mode 5's row; slots
  // beyond the mode's four are not read.
  palette.Set(5, 0, FixedColours[6]);
  // Slots 0 and 1 of mode 5 both hold fixed colour 6, to show that a repeated colour is kept in
  // each slot.
  palette.Set(5, 1, FixedColours[6]);
  palette.Set(5, 2, MakeColour(200, 40, 30));    // nearest red
  palette.Set(5, 3, MakeColour(128, 128, 128));  // white by 48387 against black's 49152
  palette.Set(5, 4, FixedColours[2]);
  // Slot 2's (200, 40, 30) is nearest red, 1, and slot 3's grey goes to white, 7. Slot 4 was set
  // but is not part of mode 5's four slots.
  EXPECT_EQ(PhysicalColoursFor(palette, 5), (std::vector<int>{6, 6, 1, 7}));
  // Changing mode 5's row leaves mode 1's row at its defaults.
  EXPECT_EQ(PhysicalColoursFor(palette, 1), (std::vector<int>{0, 1, 3, 7}));

  // Mode 3 and mode 9 are not accepted screen modes and give an empty list, as does mode 7, which
  // takes no palette.
  EXPECT_TRUE(PhysicalColoursFor(palette, 3).empty());
  EXPECT_TRUE(PhysicalColoursFor(palette, 7).empty());  // coloured by its codes
  EXPECT_TRUE(PhysicalColoursFor(palette, 9).empty());
}

TEST(BootDiscTest, FindsTheNearestFixedColour) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(NearestFixedColour(FixedColours[i]), i);
  // (127, 0, 0) and (128, 0, 0) sit either side of the point where black and red are equally near.
  EXPECT_EQ(NearestFixedColour(MakeColour(127, 0, 0)), 0);
  EXPECT_EQ(NearestFixedColour(MakeColour(128, 0, 0)), 1);
  EXPECT_EQ(NearestFixedColour(MakeColour(20, 20, 230)), 4);
  EXPECT_EQ(NearestFixedColour(MakeColour(250, 140, 10)), 3);
  EXPECT_EQ(NearestFixedColour(MakeColour(0, 200, 180)), 6);
}

// DiscTitleFor keeps the file name after the last '/' or '\', drops only its last extension,
// upper-cases it and cuts it to 12 characters. Tabs and non-ASCII characters become '_'. A path
// ending in a separator, or an empty path, gives an empty title.
TEST(BootDiscTest, MakesTheTitleFromTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/me/holiday.jpg", "HOLIDAY"},
      {"C:\\pics\\my pic.bmp", "MY PIC"},              // titles may hold spaces
      {"landscape-at-dusk.ssd", "LANDSCAPE-AT"},       // cut to 12
      {"archive.tar.gz", "ARCHIVE.TAR"},               // only the last extension goes
      {".hidden", ".HIDDEN"},                          // a leading dot is no extension
      {"noext", "NOEXT"},
      {"caf\xC3\xA9 cr\xC3\xA8me.png", "CAF_ CR_ME"},  // one '_' per accented character
      {"tab\there", "TAB_HERE"},
      {"/tmp/dir.d/", ""},
      {"", ""},
  };
  for (auto [path, title] : cases) EXPECT_EQ(DiscTitleFor(path), title) << path;
}

// Works in a fresh folder under the current directory, emptied first so files left from an earlier
// run cannot affect the directory check.
TEST(BootDiscTest, WritesTheDiscThroughAFileBesideIt) {
  const std::filesystem::path dir = std::filesystem::current_path() / "boot_disc_test_out";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "picture.ssd").string();
  { std::ofstream(path) << "an older, shorter file"; }

  const BootDiscContents contents{4, Dump(0x2800, 9), {0, 7}, "PICTURE"};
  TakeReportedErrors();
  // The older, shorter file is replaced in full, so no stale bytes remain past the new disc's end.
  ASSERT_TRUE(WriteBootDisc(contents, path));
  EXPECT_TRUE(TakeReportedErrors().empty());
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(written, *MakeBootDisc(contents));
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename(), "picture.ssd");  // nothing left beside it
  }

  const std::string nowhere = (dir / "missing" / "picture.ssd").string();
  EXPECT_FALSE(WriteBootDisc(contents, nowhere));
  // A folder that does not exist gives a create error reported from WriteBootDisc.
  EXPECT_EQ(TakeReportedErrors(),
            std::vector<std::string>{ErrorMessageText(
                "Unable to create file (" + nowhere + ") in WriteBootDisc().")});

  TakeReportedErrors();
  EXPECT_FALSE(WriteBootDisc({3, {}, {}, ""}, path));  // reported by MakeBootDisc; file kept
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
  // The refused write leaves the earlier 204800-byte disc in place.
  EXPECT_EQ(std::filesystem::file_size(path), 204800u);
  std::filesystem::remove_all(dir);
}

// Every mode row from 0 to 8 is reset to its defaults.
PaletteTable DefaultPalette() {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  return palette;
}

// A mode-sized image whose pixels cycle through the mode's slot colours.
std::unique_ptr<RasterImage> SlotPattern(int mode, const PaletteTable& palette) {
  // Pixel (x, y) takes slot (x / 3 + y) % colours. With four colours, x = 7 and y = 1 give slot (2
  // + 1) % 4 = 3. Every slot appears, in runs three pixels wide.
  const ScreenMode* row = FindScreenMode(mode);
  auto image = CreateBlankImage(row->width, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < row->width; ++x) {
      image->row(y)[x] = palette.Get(mode, (x / 3 + y) % row->colours);
    }
  }
  return image;
}

// A null image fails before the path requester is called. With an image, the requester is called
// once, and its empty answer acts as a cancel: nothing is written and nothing is reported.
TEST(SaveBootDiscTest, AsksOnlyWithAnImageAndACancelWritesNothing) {
  const testing_support::TempDir dir;
  const PaletteTable palette = DefaultPalette();
  TakeReportedErrors();
  int asked = 0;
  const SavePathRequester answer = [&] {
    ++asked;
    return std::string();
  };
  EXPECT_FALSE(SaveBootDisc(nullptr, 2, palette, answer));
  EXPECT_EQ(asked, 0);
  const auto image = SlotPattern(2, palette);
  EXPECT_FALSE(SaveBootDisc(image.get(), 2, palette, answer));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dir.Names().empty());
  EXPECT_TRUE(TakeReportedErrors().empty());
}

TEST(SaveBootDiscTest, WritesTheScreenItsPhysicalColoursAndATitleFromThePath) {
  const testing_support::TempDir dir;
  PaletteTable palette = DefaultPalette();
  palette.Set(5, 0, FixedColours[6]);
  palette.Set(5, 2, MakeColour(200, 40, 30));  // no fixed colour: shown as the nearest, red
  const auto image = SlotPattern(5, palette);
  const std::string path = dir.File("my holiday snap.ssd");
  TakeReportedErrors();
  // The requester returns the full target path, from which both the file and the disc title are
  // made.
  ASSERT_TRUE(SaveBootDisc(image.get(), 5, palette, [&] { return path; }));
  EXPECT_TRUE(TakeReportedErrors().empty());

  const std::string bytes = testing_support::ReadFileBytes(path);
  const auto cat = testing_support::ReadDfsCatalogue({bytes.begin(), bytes.end()});
  ASSERT_TRUE(cat);
  // The name "my holiday snap" is upper-cased and cut to its first 12 characters.
  EXPECT_EQ(cat->title, "MY HOLIDAY S");
  ASSERT_EQ(cat->entries.size(), 3u);
  EXPECT_EQ(cat->entries[0].name, "SCREEN");
  // SCREEN holds the same bytes that EncodeBBCScreen makes for this image in mode 5.
  EXPECT_EQ(cat->entries[0].data, *EncodeBBCScreen(*image, 5, palette));
  EXPECT_EQ(cat->entries[1].name, "SHOW");
  const auto text = testing_support::ReadShowText(Text(cat->entries[1].data));
  ASSERT_TRUE(text);
  // Slot 0 was set to colour 6 and slot 2 maps to its nearest, red (1). Slots 1 and 3 keep 1 and
  // 7.
  EXPECT_EQ(text->pictures.at(0).palette, PaletteEntryDigits(*FindScreenMode(5), {6, 1, 1, 7}));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"my holiday snap.ssd"});

  // A name ending in .dsd, in any case, gets both sides.
  ASSERT_TRUE(SaveBootDisc(image.get(), 5, palette, [&] { return dir.File("two.DSD"); }));
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("two.DSD")).size(), 409600u);
}

// Each failure names the step that refused it. Mode 3 is refused by SaveBootDisc itself. The 100
// by 50 image encodes to 50 x 7 x 8 = 2800 bytes, which MakeBootDisc refuses as the wrong length.
// The missing folder is refused by WriteBootDisc.
TEST(SaveBootDiscTest, ReportsWhatCannotBeWritten) {
  const testing_support::TempDir dir;
  const PaletteTable palette = DefaultPalette();
  const auto mode2 = SlotPattern(2, palette);
  const auto small = CreateBlankImage(100, 50);  // 50 x 7 cells of 8 bytes
  const std::string nowhere = dir.File("missing/picture.ssd");
  const struct {
    const char* label;
    const RasterImage* image;
    int mode;
    std::string path;
    std::string reason;
  } cases[] = {
      {"mode 3", mode2.get(), 3, dir.File("a.ssd"),
       "Invalid screen mode parameter passed (3) in SaveBootDisc()."},
      {"image not of the mode's size", small.get(), 2, dir.File("b.ssd"),
       "Screen dump of the wrong length (2800) in MakeBootDisc()."},
      {"missing folder", mode2.get(), 2, nowhere,
       "Unable to create file (" + nowhere + ") in WriteBootDisc()."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TakeReportedErrors();
    EXPECT_FALSE(SaveBootDisc(c.image, c.mode, palette, [&] { return c.path; }));
    EXPECT_EQ(TakeReportedErrors(), std::vector<std::string>{ErrorMessageText(c.reason)});
  }
  // None of the failures leaves a file in the directory.
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace zarbex
