/*
 * Checks MakeDfsImage, which turns a DfsDisc of a title, boot option and files into an 800-sector
 * single-sided DFS image. One test compares the catalogue sectors with hand-worked bytes,
 * including every 18-bit field. Another reads layouts back with the test-side catalogue reader,
 * checking that files are stored in the order given, from a fresh sector each or from a requested
 * start sector, and catalogued by descending start sector. A third covers the .dsd name rule. The
 * last feeds in each input the format cannot hold and expects one reported error for it.
 */
#include "convert/files/disc_image.h"

#include <gtest/gtest.h>

#include "convert/files/dfs_reader.h"
#include "convert/machine/report_error.h"
#include "support/reported_errors.h"

namespace zarbex {
namespace {

// Byte i is (i * 7 + seed) truncated to a byte, so files with different seeds hold different
// bytes.
std::vector<unsigned char> Pattern(std::size_t size, int seed) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + seed);
  return bytes;
}

// A copy of count bytes of the image starting at offset at.
std::vector<unsigned char> Bytes(const std::vector<unsigned char>& image, std::size_t at,
                                 std::size_t count) {
  return {image.begin() + at, image.begin() + at + count};
}

std::vector<unsigned char> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Every catalogue field checked against bytes worked out by hand, with the high bits of every
// 18-bit field and of the start sector in use.
TEST(DiscImageTest, WritesTheCatalogueByteForByte) {
  TakeReportedErrors();
  DfsDisc disc;
  disc.title = "TWELVE CHARS";
  // Exec is boot option 3, the high nibble of the 0x33 byte checked below.
  disc.boot_option = BootOption::Exec;
  // 0x20001 bytes take 513 sectors (2..514), so the second file starts at sector 515 = &203.
  disc.files.push_back({'$', "BIG", 0x12345, 0xFFFF8023, Pattern(0x20001, 1)});
  // Addresses whose top 16 bits are all ones are stored with both high bits set, so 0xFFFF1900
  // becomes &31900 and 0xFFFF8023 becomes &38023.
  disc.files.push_back({'X', "SMALL", 0xFFFF1900, 0x801F, Pattern(300, 2)});

  const auto image = MakeDfsImage(disc);
  ASSERT_TRUE(image);
  EXPECT_TRUE(TakeReportedErrors().empty());
  ASSERT_EQ(image->size(), 204800u);

  // Sector 0: title characters 1..8, then entry 0 (the file at the higher start sector) and 1.
  EXPECT_EQ(Bytes(*image, 0, 8), Text("TWELVE C"));
  // Names are padded with spaces to seven bytes, followed by the directory character.
  EXPECT_EQ(Bytes(*image, 8, 8), Text("SMALL  X"));
  EXPECT_EQ(Bytes(*image, 16, 8), Text("BIG    $"));
  // The catalogue slots after the two entries are zero.
  EXPECT_EQ(Bytes(*image, 24, 8), std::vector<unsigned char>(8, 0));
  // Sector 1: title characters 9..12, cycle 0, 2 entries x 8, boot option 3 with sector count
  // bits 8-9 (800 = &320), sector count bits 0-7.
  EXPECT_EQ(Bytes(*image, 256, 8),
            (std::vector<unsigned char>{'H', 'A', 'R', 'S', 0x00, 0x10, 0x33, 0x20}));
  // SMALL: load &31900 (host), exec &0801F, length &0012C, start &203: high bits byte
  // exec 00, length 00, load 11, start 10 = &0E.
  EXPECT_EQ(Bytes(*image, 264, 8),
            (std::vector<unsigned char>{0x00, 0x19, 0x1F, 0x80, 0x2C, 0x01, 0x0E, 0x03}));
  // BIG: load &12345, exec &38023, length &20001, start 2: exec 11, length 10, load 01,
  // start 00 = &E4.
  EXPECT_EQ(Bytes(*image, 272, 8),
            (std::vector<unsigned char>{0x45, 0x23, 0x23, 0x80, 0x01, 0x00, 0xE4, 0x02}));
  EXPECT_EQ(Bytes(*image, 280, 8), std::vector<unsigned char>(8, 0));

  // BIG fills sectors 2 to 514. It ends 255 bytes short of sector 515 (513 x 256 = 131328 against
  // 0x20001 = 131073), and those 255 bytes must be zero.
  EXPECT_EQ(Bytes(*image, 2 * 256, 0x20001), Pattern(0x20001, 1));
  EXPECT_EQ(Bytes(*image, 2 * 256 + 0x20001, 515 * 256 - (2 * 256 + 0x20001)),
            std::vector<unsigned char>(515 * 256 - (2 * 256 + 0x20001), 0));
  // SMALL's sector 515 and everything after it to the end of the disc hold only its 300 bytes and
  // zeros.
  EXPECT_EQ(Bytes(*image, 515 * 256, 300), Pattern(300, 2));
  EXPECT_EQ(Bytes(*image, 515 * 256 + 300, 204800 - (515 * 256 + 300)),
            std::vector<unsigned char>(204800 - (515 * 256 + 300), 0));
}

struct LayoutCase {
  const char* label;
  std::string title;
  BootOption boot;
  std::vector<DfsFile> files;
};

// Files are stored in the order given, each from a fresh sector, and the catalogue lists them
// by descending start sector.
TEST(DiscImageTest, StoresFilesInOrderAndListsThemFromTheEndOfTheDisc) {
  // The whole-disc case fills sectors 2 to 799 with 400 + 398 sectors, since 398 x 256 - 1 bytes
  // still round up to 398. In the placed case, FIRST takes 2 and 3, TRACK1 takes 10 to 89, and
  // NEXT follows at 90. RIGHT asks for 91, exactly where NEXT ends, and LAST takes the final
  // sector, 799.
  const LayoutCase cases[] = {
      {"no files", "", BootOption::None, {}},
      {"one sector exactly", "A", BootOption::Load, {{'$', "ONE", 0, 0, Pattern(256, 3)}}},
      {"empty file between others",
       "MIXED",
       BootOption::Run,
       {{'$', "FIRST", 0x1900, 0x1900, Pattern(257, 4)},
        {'$', "EMPTY", 0, 0, {}},
        {'B', "LAST", 0xFFFF0E00, 0xFFFF0E00, Pattern(10, 5)}}},
      {"31 files",
       "FULL CATALOG",
       BootOption::Exec,
       [] {
         std::vector<DfsFile> files;
         // 31 files, the most a catalogue holds, named F0 to F30, each 600 bytes or three sectors.
         for (int i = 0; i < 31; ++i) {
           files.push_back({'$', "F" + std::to_string(i), 0, 0, Pattern(600, i)});
         }
         return files;
       }()},
      {"exactly the whole disc",
       "BRIMFUL",
       BootOption::None,
       {{'$', "A", 0, 0, Pattern(400 * 256, 6)}, {'$', "B", 0, 0, Pattern(398 * 256 - 1, 7)}}},
      {"files at sectors of their own",
       "PLACED",
       BootOption::Run,
       {{'$', "FIRST", 0, 0, Pattern(300, 8)},
        {'$', "TRACK1", 0, 0, Pattern(20480, 9), 10},
        {'$', "NEXT", 0, 0, Pattern(5, 10)},
        {'$', "RIGHT", 0, 0, Pattern(3, 11), 91},
        {'$', "LAST", 0, 0, Pattern(256, 12), 799}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    TakeReportedErrors();
    const auto image = MakeDfsImage({c.title, c.boot, c.files});
    ASSERT_TRUE(image);
    EXPECT_TRUE(TakeReportedErrors().empty());
    const auto cat = testing_support::ReadDfsCatalogue(*image);
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->title, c.title);
    EXPECT_EQ(cat->boot_option, static_cast<int>(c.boot));
    EXPECT_EQ(cat->sectors, 800);
    EXPECT_EQ(cat->cycle, 0);
    ASSERT_EQ(cat->entries.size(), c.files.size());

    // Tracks where each file should start. An explicit start_sector of 0 or more moves the
    // position there, and otherwise the file follows the one before.
    int start = 2;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const DfsFile& file = c.files[i];
      // The catalogue lists files in reverse of the order given, so file i is entry size - 1 - i.
      const testing_support::DfsEntry& e = cat->entries[c.files.size() - 1 - i];
      EXPECT_EQ(e.name, file.name);
      EXPECT_EQ(e.directory, file.directory);
      EXPECT_FALSE(e.locked);
      // Only the low 18 bits are kept, so 0xFFFF0E00 reads back as 0x30E00.
      EXPECT_EQ(e.load, file.load_address & 0x3FFFF);
      EXPECT_EQ(e.exec, file.exec_address & 0x3FFFF);
      EXPECT_EQ(e.length, file.data.size());
      if (file.start_sector >= 0) start = file.start_sector;
      EXPECT_EQ(e.start_sector, start);
      EXPECT_EQ(e.data, file.data);
      // Each file takes whole sectors, so 257 bytes advance two sectors and an empty file advances
      // none.
      start += static_cast<int>((file.data.size() + 255) / 256);
    }
    for (std::size_t k = 1; k < cat->entries.size(); ++k) {
      EXPECT_GE(cat->entries[k - 1].start_sector, cat->entries[k].start_sector);
    }
  }
}

TEST(DiscImageTest, ADiscNamedDsdIsDoubleSided) {
  // A name ends in ".dsd" in any letter case. ".dsd" alone counts, while "dsd" with no dot, or
  // ".dsd" followed by more characters, does not.
  for (const char* name : {"show.dsd", "SHOW.DSD", "a.b.Dsd", ".dsd", "/x/y.dsd"}) {
    EXPECT_TRUE(IsDoubleSidedDiscName(name)) << name;
  }
  for (const char* name : {"show.ssd", "show.dsd.ssd", "dsd", "show.dsdx", "", "x.ds"}) {
    EXPECT_FALSE(IsDoubleSidedDiscName(name)) << name;
  }
}

struct BadDiscCase {
  const char* label;
  DfsDisc disc;
  const char* reason;
};

TEST(DiscImageTest, RefusesWhatDoesNotFitTheFormat) {
  // A one-byte file in $ with the given name, for the name checks.
  const auto file = [](std::string name) { return DfsFile{'$', std::move(name), 0, 0, {1}}; };
  // The mixed exec case's top 16 bits are neither all zero nor all ones. In the one-byte-over
  // case, 0x30000 bytes take 768 sectors and 7681 bytes take 31, giving 2 + 768 + 31 = 801. A file
  // at 800 also ends at sector 801. B placed at 3 lands inside A, whose 300 bytes take sectors 2
  // and 3.
  const BadDiscCase cases[] = {
      {"title of 13", {"THIRTEEN CHAR", BootOption::None, {}},
       "Invalid disc title (THIRTEEN CHAR) in MakeDfsImage()."},
      {"title with a control byte", {"A\x07", BootOption::None, {}},
       "Invalid disc title (A\x07) in MakeDfsImage()."},
      {"title with a Latin-1 byte", {"CAF\xC9", BootOption::None, {}},
       "Invalid disc title (CAF\xC9) in MakeDfsImage()."},
      {"empty name", {"", BootOption::None, {file("")}},
       "Invalid file name ($.) in MakeDfsImage()."},
      {"name of 8", {"", BootOption::None, {file("EIGHTCHR")}},
       "Invalid file name ($.EIGHTCHR) in MakeDfsImage()."},
      {"name with a dot", {"", BootOption::None, {file("A.B")}},
       "Invalid file name ($.A.B) in MakeDfsImage()."},
      {"name with a space", {"", BootOption::None, {file("A B")}},
       "Invalid file name ($.A B) in MakeDfsImage()."},
      {"name with a wildcard", {"", BootOption::None, {file("A#")}},
       "Invalid file name ($.A#) in MakeDfsImage()."},
      {"directory is a colon", {"", BootOption::None, {{':', "A", 0, 0, {}}}},
       "Invalid file name (:.A) in MakeDfsImage()."},
      {"load address of 19 bits", {"", BootOption::None, {{'$', "A", 0x40000, 0, {}}}},
       "Address out of range for $.A in MakeDfsImage()."},
      {"mixed high exec bits", {"", BootOption::None, {{'$', "A", 0, 0xFF003000, {}}}},
       "Address out of range for $.A in MakeDfsImage()."},
      {"file over 18 bits of length",
       {"", BootOption::None, {{'$', "A", 0, 0, std::vector<unsigned char>(0x40000)}}},
       "File too long (262144) for $.A in MakeDfsImage()."},
      {"32 files", {"", BootOption::None, std::vector<DfsFile>(32, file("A"))},
       "Too many files (32) in MakeDfsImage()."},
      {"one byte more than the disc",
       {"",
        BootOption::None,
        {{'$', "A", 0, 0, std::vector<unsigned char>(0x30000)},
         {'$', "B", 0, 0, std::vector<unsigned char>(798 * 256 - 0x30000 + 1)}}},
       "Files too large for the disc (801 sectors) in MakeDfsImage()."},
      {"boot option 4", {"", static_cast<BootOption>(4), {}},
       "Invalid boot option (4) in MakeDfsImage()."},
      {"a file placed over the one before",
       {"", BootOption::None, {{'$', "A", 0, 0, std::vector<unsigned char>(300)},
                               {'$', "B", 0, 0, {1}, 3}}},
       "File placed over another ($.B at sector 3) in MakeDfsImage()."},
      {"a file placed past the end",
       {"", BootOption::None, {{'$', "A", 0, 0, {1}, 800}}},
       "Files too large for the disc (801 sectors) in MakeDfsImage()."},
  };
  for (const BadDiscCase& c : cases) {
    SCOPED_TRACE(c.label);
    TakeReportedErrors();
    EXPECT_FALSE(MakeDfsImage(c.disc));
    // Each refusal must report exactly one message, in the wrapped form that ErrorMessageText
    // makes.
    EXPECT_EQ(TakeReportedErrors(), std::vector<std::string>{ErrorMessageText(c.reason)});
  }
}

}  // namespace
}  // namespace zarbex
