/*
 * Checks how a raster image is turned into a machine screen dump, and how that dump is saved with
 * its one-line catalogue file. EncodeBBCScreen is tested for byte order across character cells,
 * the bit layout of each mode, palette matching and partial cells. CatalogueLine is tested for its
 * name, address and length fields, and WriteBBCScreen and SaveBBCScreen for what ends up on disk.
 * The write tests share a fixture that gives each test a fresh folder and default palette, and its
 * teardown fails any test that leaves a reported error untaken. The POSIX-only tests use
 * permissions, resource limits, links and child processes to force failures and races.
 */
#include "convert/files/screen_file.h"
#include "convert/machine/screen_encoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/machine/report_error.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "support/child_process.h"
// Guards the tests below that need geteuid, setrlimit, flock, waitpid and child processes.
#define ZARBEX_TEST_POSIX 1
#endif

namespace zarbex {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Resets modes 0 to 8 in turn; ResetPalette leaves modes without a palette row unchanged, as
// screen_mode_test checks, so the loop needs no skip list.
PaletteTable DefaultPalette() {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  return palette;
}

// An image of the given size (the mode's own by default) filled with one slot's colour.
std::unique_ptr<RasterImage> SlotImage(int mode, const PaletteTable& palette, int slot,
                                       int width = 0, int height = 256) {
  // A width of 0 selects the mode's own width, so an explicit width must be positive; the height
  // defaults to 256, the grid height of every bitmap mode.
  auto image = CreateBlankImage(width > 0 ? width : FindScreenMode(mode)->width, height);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) {
    image->pixels()[i] = palette.Get(mode, slot);
  }
  return image;
}

// Passes an expected reason through ErrorMessageText, the form in which these tests compare
// reported reasons.
std::string Reason(const std::string& reason) { return ErrorMessageText(reason); }

TEST(ScreenLayoutTest, EveryModesMemoryHoldsItsGrid) {
  for (const ScreenMode& mode : BitmapModeTable) {
    // One, two or four bits a pixel (the eight-colour modes keep the machine's flashing bit).
    const int bits = mode.colours == 2 ? 1 : (mode.colours == 4 ? 2 : 4);
    // Packing check: for example, a four-colour mode with 4 pixels a byte gives 4 × 2 = 8 bits, so
    // no mode leaves a byte part used or overruns it.
    EXPECT_EQ(mode.pixels_per_byte * bits, 8) << mode.number;
    // Each character cell is one byte wide, so cells across times pixels per byte must give the
    // full width: mode 1's 80 cells × 4 = 320.
    EXPECT_EQ(mode.cells_per_row * mode.pixels_per_byte, mode.width) << mode.number;
    // Each cell takes one byte per pixel row, and a screen is 32 character rows; mode 1 gives 80 ×
    // 8 × 32 = 20480 bytes, the length used throughout this file.
    EXPECT_EQ(mode.screen_length,
              static_cast<unsigned>(mode.cells_per_row * kCharacterRowHeight * 32));
    // Every bitmap screen ends at 0x8000, so a longer screen loads lower: 0x3000 + 0x5000 for the
    // 20480-byte modes, 0x5800 + 0x2800 for the 10240-byte ones.
    EXPECT_EQ(mode.load_address + mode.screen_length, 0x8000u) << mode.number;
  }
}

// One pixel of a non-zero colour in an image of slot 0 lands in exactly one byte, at the cell
// order's offset.
TEST(EncodeBBCScreenTest, PixelsLandInCharacterCellOrder) {
  // Each case puts slot 1 at (x, y) on a slot-0 background and names the only byte that may be
  // non-zero.
  struct Case {
    int mode, x, y;
    std::size_t offset;
    unsigned char byte;  // the pixel in slot 1
  };
  // Offsets follow eight-byte cells, one byte per pixel row, left to right, then down by character
  // rows; in mode 1 (640 bytes a character row) pixel (7, 9) is character row 1 (640) + cell 1 (8)
  // + pixel row 1 (1) = 649, and pixel 3 of its byte is bit 0.
  const Case cases[] = {
      {1, 0, 1, 1, 0x08},     // pixel row 1 of columns 0..3
      {1, 4, 0, 8, 0x08},     // the next cell to the right
      {1, 0, 8, 640, 0x08},   // the second character row
      {1, 7, 9, 649, 0x01},   // pixel 3 of the second cell of that row
      {5, 0, 8, 320, 0x08},   // forty cells across
      {0, 9, 0, 8, 0x40},     // eight pixels a byte
      {2, 3, 17, 2 * 640 + 8 + 1, 0x01},
      {4, 319, 255, 10239, 0x01},
      {8, 79, 255, 10239, 0x01},
      {2, 159, 255, 20479, 0x01},
  };
  const PaletteTable palette = DefaultPalette();
  for (const Case& c : cases) {
    // A fresh all-slot-0 image for every case, so the only non-zero byte comes from this case's
    // pixel.
    auto image = SlotImage(c.mode, palette, 0);
    image->row(c.y)[c.x] = palette.Get(c.mode, 1);
    const auto dump = EncodeBBCScreen(*image, c.mode, palette);
    ASSERT_TRUE(dump) << c.mode;
    // A full-sized image gives exactly the mode's screen_length bytes.
    ASSERT_EQ(dump->size(), FindScreenMode(c.mode)->screen_length) << c.mode;
    // Every other byte must be zero, which also shows that slot 0 encodes as colour 0.
    for (std::size_t i = 0; i < dump->size(); ++i) {
      ASSERT_EQ((*dump)[i], i == c.offset ? c.byte : 0) << "mode " << c.mode << " offset " << i;
    }
  }
}

TEST(EncodeBBCScreenTest, BitLayoutsOfEachColourCount) {
  // Each case sets only the first pixel row of the top-left cell, so the whole result sits in byte
  // 0.
  struct Case {
    int mode;
    std::vector<int> slots;  // logical colours of one pixel row of the top-left cell
    unsigned char byte;
  };
  // The cases fit one rule: with p pixels a byte, pixel i puts colour bit 0 at bit p−1−i and each
  // higher colour bit p places above it; mode 1 {0, 1, 2, 3} gives 0x04 + 0x20 + 0x11 = 0x35, and
  // mode 2 {5, 2} gives 0x22 + 0x04 = 0x26.
  const Case cases[] = {
      {0, {1, 0, 1, 0, 1, 0, 1, 0}, 0xAA},
      {0, {1, 1, 1, 1, 1, 1, 1, 1}, 0xFF},
      {4, {0, 0, 0, 0, 0, 0, 0, 1}, 0x01},
      {1, {0, 1, 2, 3}, 0x35},
      {5, {3, 3, 3, 3}, 0xFF},
      {1, {2, 0, 0, 0}, 0x80},
      {2, {5, 2}, 0x26},
      {2, {7, 7}, 0x3F},  // the flashing bits 7 and 6 stay clear
      {8, {4, 0}, 0x20},
      {8, {0, 1}, 0x01},
  };
  const PaletteTable palette = DefaultPalette();
  for (const Case& c : cases) {
    auto image = SlotImage(c.mode, palette, 0);
    // Pixels past the listed slots stay slot 0 and so add no bits.
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      image->row(0)[i] = palette.Get(c.mode, c.slots[i]);
    }
    const auto dump = EncodeBBCScreen(*image, c.mode, palette);
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)[0], c.byte) << "mode " << c.mode;
  }
}

TEST(EncodeBBCScreenTest, WholeScreenOfOneSlot) {
  const PaletteTable palette = DefaultPalette();
  // Slot 0 everywhere gives all-zero bytes; slot 7 in mode 8 sets all three colour bits of both
  // pixels, 0x2A | 0x15 = 0x3F, in all 10240 bytes.
  const auto zeros = EncodeBBCScreen(*SlotImage(2, palette, 0), 2, palette);
  ASSERT_TRUE(zeros);
  EXPECT_EQ(*zeros, std::vector<unsigned char>(20480, 0x00));
  const auto white = EncodeBBCScreen(*SlotImage(8, palette, 7), 8, palette);
  ASSERT_TRUE(white);
  EXPECT_EQ(*white, std::vector<unsigned char>(10240, 0x3F));
}

TEST(EncodeBBCScreenTest, FirstEqualSlotWinsAndUnmatchedColoursAreZero) {
  PaletteTable palette = DefaultPalette();
  const Colour red = MakeColour(255, 0, 0), green = MakeColour(0, 255, 0);
  // Matching is by exact colour equality, scanned upward from slot 0 over the mode's own slot
  // count only; any colour that matches no slot encodes as colour 0.
  palette.Set(1, 0, MakeColour(9, 9, 9));
  palette.Set(1, 1, red);
  palette.Set(1, 2, red);
  palette.Set(1, 3, MakeColour(255, 255, 255));
  palette.Set(1, 4, green);  // beyond mode 1's four slots: never looked at
  // The background is slot 3, so byte 1 (pixel row 1) is four colour-3 pixels, 0xFF.
  auto image = SlotImage(1, palette, 3);
  Colour* row = image->row(0);
  row[0] = red;                     // slots 1 and 2: the lower wins
  row[1] = green;                   // only in slot 4
  row[2] = MakeColour(254, 0, 0);   // near red, equal to nothing
  row[3] = MakeColour(9, 9, 9);     // slot 0 itself
  const auto dump = EncodeBBCScreen(*image, 1, palette);
  ASSERT_TRUE(dump);
  EXPECT_EQ((*dump)[0], 0x08);  // pixel 0 is colour 1; pixels 1..3 are colour 0
  EXPECT_EQ((*dump)[1], 0xFF);
}

// Partial cells are stored whole, the missing pixels as colour 0.
TEST(EncodeBBCScreenTest, ImageSizesThatAreNotWholeCells) {
  const PaletteTable palette = DefaultPalette();
  // 5 × 9 pixels in mode 1 need ceil(5/4) = 2 cells across and ceil(9/8) = 2 character rows, so
  // the dump is 4 cells × 8 bytes = 32 rather than a whole screen.
  auto image = SlotImage(1, palette, 3, 5, 9);  // two cells across, two character rows
  const auto dump = EncodeBBCScreen(*image, 1, palette);
  ASSERT_TRUE(dump);
  std::vector<unsigned char> expected(32, 0x00);
  // Cells are stored in the order (0,0), (1,0), (0,1), (1,1); the first is full, while the second
  // has only column 0, which as colour 3 sets bits 7 and 3, giving 0x88.
  for (int r = 0; r < 8; ++r) {
    expected[r] = 0xFF;     // a full cell
    expected[8 + r] = 0x88; // only its first column exists
  }
  expected[16] = 0xFF;      // one pixel row in the second character row
  expected[24] = 0x88;
  EXPECT_EQ(*dump, expected);

  // A 1 × 1 mode 2 image is one cell: its only pixel, in slot 7, gives 0x2A, and the cell's seven
  // other rows are zero.
  auto one = SlotImage(2, palette, 7, 1, 1);
  const auto single = EncodeBBCScreen(*one, 2, palette);
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, (std::vector<unsigned char>{0x2A, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(EncodeBBCScreenTest, NoneForAModeWithoutAScreen) {
  const PaletteTable palette = DefaultPalette();
  auto image = SlotImage(2, palette, 0);
  // Modes 3 and 6 have no entry and -2 and 9 lie outside the table, so each gives an empty result
  // instead of a dump.
  for (int mode : {3, 6, -2, 9}) EXPECT_FALSE(EncodeBBCScreen(*image, mode, palette));
}

TEST(CatalogueLineTest, NameAddressesAndLength) {
  // Each expected line is "$." and a seven-character name padded with spaces, then the load
  // address, a zero execution address and the length, each as six hex digits: 30 characters in
  // all.
  struct Case {
    std::string path;
    int mode;
    std::string line;
  };
  // The name is the last path component after either kind of separator, with spaces dropped,
  // upper-cased and cut to seven characters; "my pic.bin" gives "MYPIC.B", and a path ending in a
  // separator gives an all-space name. Mode 7 uses address 0x7C00 and length 0x3E8, which is 1000.
  const Case cases[] = {
      {"C:\\work\\my pic.bin", 1, "$.MYPIC.B 003000 000000 005000"},
      {"/home/me/my pic.bin", 1, "$.MYPIC.B 003000 000000 005000"},
      {"a.scr", 5, "$.A.SCR   005800 000000 002800"},
      {"/tmp/screen", 8, "$.SCREEN  005800 000000 002800"},
      {"landscape.bmp", 0, "$.LANDSCA 003000 000000 005000"},
      {"x", 2, "$.X       003000 000000 005000"},
      {"x", 4, "$.X       005800 000000 002800"},
      {"title page.m7", 7, "$.TITLEPA 007C00 000000 0003E8"},
      {"dir/", 2, "$.        003000 000000 005000"},
      {" a b c d e f g h", 2, "$.ABCDEFG 003000 000000 005000"},
      // UTF-8 names: the cut and the upper-casing see one Windows-1252 byte per character.
      {"/p/caf\xC3\xA9.scr", 2, "$.CAF\xC9.SC 003000 000000 005000"},
      {"\xC3\xB7\xC3\xBF", 5, "$.\xD7\xDF      005800 000000 002800"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0,
       "$.\xC9\xC9\xC9\xC9\xC9\xC9\xC9 003000 000000 005000"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.scr", 1, "$.__.SCR  003000 000000 005000"},
      {"\xE2\x82\xAC" "5", 1, "$.\x80" "5      003000 000000 005000"},
      // Control bytes would break the one line: they become '_' like other unshowable bytes.
      {"/p/new\nline.scr", 2, "$.NEW_LIN 003000 000000 005000"},
      {"a\tb\rc\x7F", 4, "$.A_B_C_  005800 000000 002800"},
      {std::string("\0\x1B\x1F", 3), 5, "$.___     005800 000000 002800"},
  };
  for (const Case& c : cases) {
    const std::string line = CatalogueLine(c.path, c.mode);
    EXPECT_EQ(line, c.line) << c.path;
    EXPECT_EQ(line.size(), 30u) << c.path;
  }
  // Mode 3 has no screen, so there is no line; the empty string is the failure value.
  EXPECT_EQ(CatalogueLine("a.scr", 3), "");
}

class WriteBBCScreenTest : public ::testing::Test {
 protected:
  // Drains errors left by earlier tests, so each test sees only its own.
  void SetUp() override { TakeReportedErrors(); }
  // Every test that expects a failure must take its reports itself; any left over fail the test
  // here.
  void TearDown() override { EXPECT_TRUE(TakeReportedErrors().empty()); }

  // A fresh folder for each test; comparing dir_.Names with an expected set is how the tests show
  // that no stray or temporary file stayed.
  TempDir dir_;
  PaletteTable palette_ = DefaultPalette();
};

TEST_F(WriteBBCScreenTest, WritesTheDumpAndItsCatalogueLine) {
  // The catalogue file is the dump's path plus ".inf" and holds the line with no newline; the name
  // set shows nothing else is left behind.
  const std::string path = dir_.File("my pic.bin");
  ASSERT_TRUE(WriteBBCScreen(*SlotImage(2, palette_, 0), 2, palette_, path));
  EXPECT_EQ(ReadFileBytes(path), std::string(20480, '\0'));
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "$.MYPIC.B 003000 000000 005000");
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"my pic.bin", "my pic.bin.inf"}));
}

TEST_F(WriteBBCScreenTest, WritesATeletextScreenByteForByte) {
  // Every byte value, bit 7 set or clear: the code image holds the bytes themselves.
  std::vector<std::uint8_t> memory(kTeletextBytes);
  for (int k = 0; k < kTeletextBytes; ++k) memory[k] = static_cast<std::uint8_t>(k * 7 + 3);
  const auto codes = TeletextCodeImage(memory);
  ASSERT_TRUE(codes);
  const std::string path = dir_.File("title page.m7");
  // Mode 7 stores the memory unchanged instead of going through the pixel encoder, so the file
  // must equal the source bytes.
  ASSERT_TRUE(WriteBBCScreen(*codes, 7, palette_, path));
  EXPECT_EQ(ReadFileBytes(path), std::string(memory.begin(), memory.end()));
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "$.TITLEPA 007C00 000000 0003E8");
}

TEST_F(WriteBBCScreenTest, ReplacesEarlierFilesWhole) {
  const std::string path = dir_.File("a.scr");
  // The earlier files are longer than the new 10240 bytes and the 30-character line, so any
  // leftover 'x' or 'y' would show a file was overwritten but not cut short.
  WriteFileBytes(path, std::string(30000, 'x'));
  WriteFileBytes(path + ".inf", std::string(100, 'y'));
  auto image = SlotImage(5, palette_, 3);
  ASSERT_TRUE(WriteBBCScreen(*image, 5, palette_, path));
  // Mode 5 slot 3 sets both bits of every pixel, so every byte is 0xFF.
  EXPECT_EQ(ReadFileBytes(path), std::string(10240, '\xFF'));
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "$.A.SCR   005800 000000 002800");
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"a.scr", "a.scr.inf"}));
}

TEST_F(WriteBBCScreenTest, InvalidModeTouchesNoFile) {
  const std::string kept = dir_.File("kept.scr"), fresh = dir_.File("fresh.scr");
  WriteFileBytes(kept, "earlier dump");
  auto image = SlotImage(2, palette_, 1);
  // Mode 3 fails before any file is opened, so the existing dump keeps its bytes.
  EXPECT_FALSE(WriteBBCScreen(*image, 3, palette_, kept));
  // Nothing may be created at the callback's answer when the mode is invalid.
  EXPECT_FALSE(SaveBBCScreen(image.get(), -7, palette_, [&] { return fresh; }));
  // Each routine names itself; the save command's is SaveBBCScreen.
  EXPECT_EQ(TakeReportedErrors(),
            (std::vector<std::string>{
                Reason("Invalid screen mode parameter passed (3) in WriteBBCScreen()."),
                Reason("Invalid screen mode parameter passed (-7) in SaveBBCScreen().")}));
  EXPECT_EQ(ReadFileBytes(kept), "earlier dump");
  EXPECT_EQ(dir_.Names(), std::set<std::string>{"kept.scr"});
}

// Failures that hold for every user, root included.
TEST_F(WriteBBCScreenTest, DumpThatCannotBeCreatedIsReportedAndWritesNoCatalogue) {
  // A folder in place of the dump, a path under a missing folder and a file without write
  // permission each stop the dump from being created.
  fs::create_directory(dir_.path() / "folder");
  WriteFileBytes(dir_.File("locked.scr"), "protected");
  fs::permissions(dir_.path() / "locked.scr", fs::perms::owner_read | fs::perms::group_read);
  const struct {
    std::string path;
    std::string detail;
  } targets[] = {
      {dir_.File("folder"), "is a folder"},
      {dir_.File("missing/pic.scr"), "no such folder"},
      {dir_.File("locked.scr"), "permission denied"},  // a write-protected file stays so
  };
  auto image = SlotImage(2, palette_, 1);
  for (const auto& target : targets) {
    const std::string& path = target.path;
    // Each failure gives one report: the reason names the dump path and the detail gives the
    // system's cause.
    EXPECT_FALSE(WriteBBCScreen(*image, 2, palette_, path)) << path;
    EXPECT_EQ(TakeReports(),
              (std::vector<ReportedError>{
                  {Reason("Unable to create file (" + path + ") in WriteBBCScreen()."),
                   target.detail}}));
    // The catalogue is written only after the dump, so a failed dump leaves no .inf file.
    EXPECT_FALSE(fs::exists(path + ".inf")) << path;
  }
  // The protected file is not replaced, and the folder target is neither removed nor filled.
  EXPECT_EQ(ReadFileBytes(dir_.File("locked.scr")), "protected");
  EXPECT_TRUE(fs::is_directory(dir_.path() / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "folder"));
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"folder", "locked.scr"}));
}

// The earlier pair came from a mode 4 save; the mode 2 save cannot replace the catalogue file,
// so it replaces neither: a mode 2 dump beside a mode 4 line would load at the wrong address.
TEST_F(WriteBBCScreenTest, ACatalogueThatCannotBeReplacedKeepsBothEarlierFiles) {
  // Each case makes only the catalogue path unusable: a read-only earlier line, a folder in its
  // place, or a name that is too long once ".inf" is added (253 + 4 = 257 characters).
  const struct {
    std::string name;
    std::function<void(const std::string& catalogue)> prepare;
    std::string detail;
  } cases[] = {
      {"read-only.scr",
       [](const std::string& catalogue) {
         WriteFileBytes(catalogue, "$.READ-ON  005800 000000 002800");
         fs::permissions(catalogue, fs::perms::owner_read | fs::perms::group_read);
       },
       "permission denied"},
      {"folder.scr", [](const std::string& catalogue) { fs::create_directory(catalogue); },
       "is a folder"},
      // The dump's name fits the system's limit; with ".inf" the catalogue file's does not.
      {std::string(253, 'n'), [](const std::string&) {}, "file name too long"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.File(c.name), catalogue = path + ".inf";
    WriteFileBytes(path, "earlier mode 4 dump");
    c.prepare(catalogue);
    // The snapshot is taken after preparing, so the later comparison shows the failed save left no
    // temporary file.
    const auto before = dir_.Names();
    // The dump path itself is writable, so the failure must come from the catalogue and still
    // leave the earlier dump unreplaced.
    EXPECT_FALSE(WriteBBCScreen(*SlotImage(2, palette_, 3), 2, palette_, path)) << c.detail;
    EXPECT_EQ(TakeReports(), (std::vector<ReportedError>{
                                 {Reason("Unable to create file (" + catalogue +
                                         ") in WriteBBCScreen()."),
                                  c.detail}}));
    EXPECT_EQ(ReadFileBytes(path), "earlier mode 4 dump") << c.detail;
    EXPECT_EQ(dir_.Names(), before) << c.detail;
  }
  // The read-only line still holds the earlier mode 4 values.
  EXPECT_EQ(ReadFileBytes(dir_.File("read-only.scr.inf")), "$.READ-ON  005800 000000 002800");
}

#ifdef ZARBEX_TEST_POSIX
TEST_F(WriteBBCScreenTest, ReadOnlyFolderKeepsTheEarlierFiles) {
  // Root ignores the folder's missing write permission, so the failure this test needs would not
  // happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string path = dir_.File("pic.scr");
  WriteFileBytes(path, "earlier dump");
  WriteFileBytes(path + ".inf", "earlier line");
  // Read and search only: existing files can be read, but nothing can be created, renamed or
  // removed in the folder.
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(WriteBBCScreen(*SlotImage(2, palette_, 0), 2, palette_, path));
  // Write permission comes back straight after the call and before the checks, so the folder can
  // be cleaned up even if a check fails.
  fs::permissions(dir_.path(), fs::perms::owner_all);
  EXPECT_EQ(TakeReports(),
            (std::vector<ReportedError>{
                {Reason("Unable to create file (" + path + ") in WriteBBCScreen()."),
                 "permission denied"}}));
  EXPECT_EQ(ReadFileBytes(path), "earlier dump");
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "earlier line");
}

// A file size limit makes the writes fail part of the way through, as a full disk does.
TEST_F(WriteBBCScreenTest, FailedWriteKeepsTheEarlierFilesAndLeavesNoTemporaryFile) {
  const std::string path = dir_.File("pic.scr");
  WriteFileBytes(path, "earlier dump");
  WriteFileBytes(path + ".inf", "earlier line");
  // The saved limit is put back after the call, whatever its result.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // 5000 bytes is below the 20480-byte mode 2 dump, so its write stops part way, while the 30-byte
  // catalogue line would still fit.
  small.rlim_cur = 5000;
  // Ignoring SIGXFSZ keeps the process alive when the limit is passed, so the write returns an
  // error ("file too large") instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteBBCScreen(*SlotImage(2, palette_, 0), 2, palette_, path);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  // The report says "write" and not "create": opening succeeded and the data write failed.
  EXPECT_EQ(TakeReports(),
            (std::vector<ReportedError>{
                {Reason("Unable to write file (" + path + ") in WriteBBCScreen()."),
                 "file too large"}}));
  EXPECT_EQ(ReadFileBytes(path), "earlier dump");
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "earlier line");
  // Only the two earlier files remain, so the partly written data was not left under any other
  // name.
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"pic.scr", "pic.scr.inf"}));
}

// Saving through a link replaces the file it points at, and the catalogue file goes beside
// that file and names it; the link stays.
TEST_F(WriteBBCScreenTest, LinkIsFollowedAndTheCatalogueGoesBesideItsFile) {
  // The real file sits in a subfolder, so where the catalogue lands shows which side of the link
  // was used.
  fs::create_directory(dir_.path() / "real");
  const std::string real = dir_.File("real/shared.scr"), link = dir_.File("link.scr");
  WriteFileBytes(real, "earlier dump");
  fs::create_symlink(real, link);
  ASSERT_TRUE(WriteBBCScreen(*SlotImage(8, palette_, 0), 8, palette_, link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), std::string(10240, '\0'));
  // The line's name comes from the target, "shared.scr" giving "SHARED.", not from "link.scr".
  EXPECT_EQ(ReadFileBytes(real + ".inf"), "$.SHARED. 005800 000000 002800");
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"link.scr", "real"}));
  // CatalogueFilePath resolves the link the same way, giving the target's path plus ".inf".
  EXPECT_EQ(CatalogueFilePath(link), real + ".inf");
}

// Neither file may be the picture the image was made from (under any name), nor each other.
TEST_F(WriteBBCScreenTest, NeverReplacesItsSourceOrWritesOneFileTwice) {
  // Sources are compared as files, not as names, so the symlink, the hard link and a path through
  // "./" must all be caught.
  const std::string picture = dir_.File("pic.png");
  WriteFileBytes(picture, "the user's picture");
  fs::create_symlink(picture, dir_.File("link.png"));
  fs::create_hard_link(picture, dir_.File("hard.png"));
  // shot.inf is a source, so saving to "shot" would replace it through its catalogue file.
  WriteFileBytes(dir_.File("shot.inf"), "a picture named .inf");
  WriteFileBytes(dir_.File("out"), "an earlier dump");
  // out.inf links to out, so that save's dump and catalogue would be the same file.
  fs::create_symlink(dir_.File("out"), dir_.File("out.inf"));
  // Each listed path is a picture the save must not overwrite, passed as the fifth argument.
  const std::string sources[] = {picture, dir_.File("shot.inf")};
  const struct {
    std::string path;
    std::string reason;
    std::string detail;
  } cases[] = {
      {picture, "Unable to replace the picture being converted (" + picture + ")",
       "it is the same file as the picture " + picture},
      {dir_.File("link.png"), "Unable to replace the picture being converted (" +
                                  dir_.File("link.png") + ")",
       "it is the same file as the picture " + picture},
      {dir_.File("./hard.png"), "Unable to replace the picture being converted (" +
                                    dir_.File("./hard.png") + ")",
       "it is the same file as the picture " + picture},
      {dir_.File("shot"), "Unable to replace the picture being converted (" +
                              dir_.File("shot.inf") + ")",
       "it is the same file as the picture " + dir_.File("shot.inf")},
      {dir_.File("out"), "Unable to create file (" + dir_.File("out.inf") + ")",
       "it is the same file as " + dir_.File("out")},
  };
  const auto before = dir_.Names();
  for (const auto& c : cases) {
    // Every case fails before writing, with one report that names the path that would be replaced
    // and, in its detail, the file it matches.
    EXPECT_FALSE(WriteBBCScreen(*SlotImage(2, palette_, 1), 2, palette_, c.path, sources));
    EXPECT_EQ(TakeReports(), (std::vector<ReportedError>{
                                 {Reason(c.reason + " in WriteBBCScreen()."), c.detail}}))
        << c.path;
  }
  EXPECT_EQ(ReadFileBytes(picture), "the user's picture");
  EXPECT_EQ(ReadFileBytes(dir_.File("shot.inf")), "a picture named .inf");
  EXPECT_EQ(ReadFileBytes(dir_.File("out")), "an earlier dump");
  // None of the refused saves creates, removes or changes a file.
  EXPECT_EQ(dir_.Names(), before);
}

// Two programs saving at the same path at once: whenever a reader looks (under the shared lock
// that readers take on the folder) and at the end, the dump and its line come from one save.
TEST_F(WriteBBCScreenTest, ConcurrentSavesAlwaysLeaveOneSavesPair) {
  const std::string path = dir_.File("pic.scr");
  // Enough rounds for the two savers' writes to overlap with each other and with the reads.
  constexpr int kRounds = 60;
  struct Pair {
    std::string dump, line;
  };
  std::vector<Pair> pairs;
  for (const int mode : {2, 4}) {
    // The expected contents for each mode are computed first; a reading is valid only if its dump
    // and line both match one of them.
    const auto dump = *EncodeBBCScreen(*SlotImage(mode, palette_, 1), mode, palette_);
    pairs.push_back({{dump.begin(), dump.end()}, CatalogueLine(path, mode)});
  }
  // The inner lambda copies mode because saver returns before that lambda runs; palette_ and path
  // outlive the children, so they are taken by reference.
  const auto saver = [&](int mode) {
    return [&, mode] {
      const auto image = SlotImage(mode, palette_, 1);
      for (int k = 0; k < kRounds; ++k) {
        // A failed save ends the child with status 1, which the exit-status check catches.
        if (!WriteBBCScreen(*image, mode, palette_, path)) return 1;
      }
      return 0;
    };
  };
  const auto is_one_saves = [&](const std::string& dump, const std::string& line) {
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const Pair& p) { return p.dump == dump && p.line == line; });
  };
  // Two children save at the same path at once, one in mode 2 and one in mode 4.
  const pid_t writers[] = {testing_support::StartChild(saver(2)),
                           testing_support::StartChild(saver(4))};
  // -1 marks a child that has not been reaped yet.
  int statuses[] = {-1, -1};
  const auto finished = [&](int k) {
    int status = 0;
    // WNOHANG polls without blocking, so the loop keeps reading while the children work; a reaped
    // status is kept because a pid can be waited on only once.
    if (statuses[k] == -1 && ::waitpid(writers[k], &status, WNOHANG) == writers[k]) {
      statuses[k] = status;
    }
    return statuses[k] != -1;
  };
  const int folder = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  int mismatches = 0;
  // Bitwise & runs both calls on every pass, so each child is reaped as soon as it exits, not the
  // second only after the first.
  while (!(finished(0) & finished(1))) {
    ::flock(folder, LOCK_SH);
    const std::string dump = ReadFileBytes(path), line = ReadFileBytes(path + ".inf");
    ::flock(folder, LOCK_UN);
    // Both files empty is the state before the first save finishes, and it is not counted.
    if (!(dump.empty() && line.empty()) && !is_one_saves(dump, line)) ++mismatches;
  }
  ::close(folder);
  EXPECT_EQ(mismatches, 0);
  for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Once both children finish, the last save's pair must be complete and must match.
  EXPECT_TRUE(is_one_saves(ReadFileBytes(path), ReadFileBytes(path + ".inf")));
  // No temporary or lock file stays beside the pair.
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"pic.scr", "pic.scr.inf"}));
}
#endif

class SaveBBCScreenTest : public WriteBBCScreenTest {};

// With no image, the path callback is never called and nothing is written.
TEST_F(SaveBBCScreenTest, NoImageAsksNothing) {
  int asked = 0;
  SaveBBCScreen(nullptr, 2, palette_, [&] {
    ++asked;
    return dir_.File("pic.scr");
  });
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(dir_.Names().empty());
}

TEST_F(SaveBBCScreenTest, CancelLeavesFilesUntouched) {
  const std::string path = dir_.File("pic.scr");
  WriteFileBytes(path, "earlier dump");
  WriteFileBytes(path + ".inf", "earlier line");
  auto image = SlotImage(2, palette_, 1);
  int asked = 0;
  SaveBBCScreen(image.get(), 2, palette_, [&] {
    ++asked;
    // An empty answer stands for cancelling; the earlier pair must stay as it was.
    return std::string();
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadFileBytes(path), "earlier dump");
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "earlier line");
  EXPECT_EQ(dir_.Names(), (std::set<std::string>{"pic.scr", "pic.scr.inf"}));
}

TEST_F(SaveBBCScreenTest, WritesWhereTheAnswerSays) {
  const std::string path = dir_.File("landscape.bmp");
  auto image = SlotImage(0, palette_, 1);
  // Mode 0 slot 1 sets every bit: 20480 bytes of 0xFF.
  SaveBBCScreen(image.get(), 0, palette_, [&] { return path; });
  EXPECT_EQ(ReadFileBytes(path), std::string(20480, '\xFF'));
  EXPECT_EQ(ReadFileBytes(path + ".inf"), "$.LANDSCA 003000 000000 005000");

  // An invalid mode is reported under SaveBBCScreen's name, and nothing is written at the answered
  // path.
  SaveBBCScreen(image.get(), 3, palette_, [&] { return dir_.File("other"); });
  EXPECT_EQ(TakeReportedErrors(), std::vector<std::string>{Reason(
                                      "Invalid screen mode parameter passed (3) in "
                                      "SaveBBCScreen().")});
  EXPECT_FALSE(fs::exists(dir_.File("other")));
}

}  // namespace
}  // namespace zarbex
