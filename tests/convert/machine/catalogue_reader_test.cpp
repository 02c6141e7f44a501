#include "convert/machine/catalogue_reader.h"

#include <gtest/gtest.h>

#include "convert/machine/screen_encoder.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// From a catalogue line to the modes it allows: the address and length of the screen say which
// group of modes, never which mode of the group.
TEST(CatalogueReaderTest, TellsTheModesACatalogueLineAllows) {
  const struct {
    const char* line;
    std::vector<int> modes;
  } cases[] = {
      {"$.PIC     003000 000000 005000", {0, 1, 2}},
      {"$.PIC     005800 000000 002800", {4, 5, 8}},
      {"$.PIC\t3000\t0\t5000\r\n", {0, 1, 2}},          // tabs, short fields, a line end
      {"  $.PIC   FFFF5800 FFFF5800 2800 L", {4, 5, 8}},  // the I/O processor; access letter
      {"PIC ff3000 ff3000 005000 CRC=1234", {0, 1, 2}},  // lower case; more fields
      {"$.PIC 005800 000000 005000", {}},                // mode 4-8 address, 20K length
      {"$.PIC 003000 000000 002800", {}},
      {"$.TEXT 004000 000000 004000", {}},               // mode 3 is no graphics mode
      {"$.PIC 0E3000 000000 005000", {}},                // neither host nor plain address
      {"$.PIC 013000 000000 005000", {}},
      {"$.TITLE   007C00 000000 0003E8", {7}},              // teletext
      {"$.TITLE FFFF7C00 FFFF7C00 400", {}},               // all of its memory, 1024 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto entry = ParseCatalogueLine(c.line);
    ASSERT_TRUE(entry);
    EXPECT_EQ(ModesForScreen(entry->load_address, entry->length), c.modes);
  }
  // What this program writes reads back as the mode's own screen.
  for (const ScreenMode& mode : ModeTable) {
    const auto entry = ParseCatalogueLine(CatalogueLine("/tmp/my pic.scr", mode.number));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "$.MYPIC.S");
    EXPECT_EQ(entry->load_address, mode.load_address);
    EXPECT_EQ(entry->exec_address, 0u);
    EXPECT_EQ(entry->length, mode.screen_length);
    EXPECT_EQ(ModesForScreen(entry->load_address, entry->length), ModesOfLength(mode.screen_length));
  }
}

TEST(CatalogueReaderTest, RefusesLinesThatAreNotCatalogueLines) {
  for (const char* line : {"", "   ", "$.PIC 003000 000000", "$.PIC 003000 000000 00G000",
                           "$.PIC 3000 0 -5000", "$.PIC 123456789 0 5000", "garbage",
                           "$.PIC 0x3000 0 5000"}) {
    EXPECT_FALSE(ParseCatalogueLine(line)) << line;
  }
}

TEST(CatalogueReaderTest, ModesByLengthAndTheirChoices) {
  EXPECT_EQ(ModesOfLength(20480), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ModesOfLength(10240), (std::vector<int>{4, 5, 8}));
  EXPECT_TRUE(ModesOfLength(10241).empty());
  EXPECT_EQ(ModesOfLength(1000), (std::vector<int>{7}));
  EXPECT_EQ(ModeChoices({0, 1, 2}), "0, 1 or 2");
  EXPECT_EQ(ModeChoices({4, 8}), "4 or 8");
  EXPECT_EQ(ModeChoices({5}), "5");
}

}  // namespace
}  // namespace zarbex
