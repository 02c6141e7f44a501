/*
 * Tests DecodeBBCScreen against EncodeBBCScreen and RemapImage. Random pictures are remapped to
 * each bitmap mode, encoded, and decoded back to the same pixels; random dumps are decoded and
 * re-encoded to the same bytes. Single bytes at chosen offsets check which pixels and palette
 * slots they become. Teletext dumps are checked against RenderTeletext, and DisplayShape is
 * checked for its 640 by 512 enlargement. Bad modes, wrong lengths and unreadable files must each
 * give null and one report.
 */
#include "convert/machine/screen_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_encoder.h"
#include "convert/search/remap_stage.h"
#include "support/reported_errors.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Copies all pixel_count pixels, so two images compare with one EXPECT_EQ.
std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

// A palette row for every mode drawn at random: fixed colours and others, repeats allowed.
PaletteTable RandomPalette(std::mt19937& random) {
  // Starting from the default table, each slot of each bitmap mode gets a colour by kind. Kind 0
  // gives a random RGB colour, and kind 1 gives the previous slot's colour, so repeats happen. Any
  // other kind, and kind 1 at slot 0, gives one of the eight fixed colours.
  PaletteTable palette = DefaultPaletteTable();
  std::uniform_int_distribution<int> kind(0, 3), fixed(0, 7), channel(0, 255);
  for (const ScreenMode& mode : BitmapModeTable) {
    for (int slot = 0; slot < mode.colours; ++slot) {
      const int k = kind(random);
      const Colour colour = k == 0 ? MakeColour(channel(random), channel(random), channel(random))
                            : k == 1 && slot > 0 ? palette.Get(mode.number, slot - 1)
                                                 : FixedColours[fixed(random)];
      palette.Set(mode.number, slot, colour);
    }
  }
  return palette;
}

// Every pixel gets random RGB from the caller's generator, so a fixed seed repeats the same image.
std::unique_ptr<RasterImage> RandomImage(std::mt19937& random, int width, int height) {
  auto image = CreateBlankImage(width, height);
  std::uniform_int_distribution<int> channel(0, 255);
  for (Colour& pixel : std::span(image->pixels(), image->pixel_count())) {
    pixel = MakeColour(channel(random), channel(random), channel(random));
  }
  return image;
}

// Whatever the picture, palette and dither, the decoded dump is the remapped image again.
TEST(DecodeBBCScreenTest, UndoesTheEncoderForEveryModeAndPalette) {
  // The fixed seed gives the same pictures and palettes on every run.
  std::mt19937 random(16);
  TakeReportedErrors();
  for (int round = 0; round < 8; ++round) {
    // Round 0 uses the default palette. The method cycles through MethodTable, and the dither
    // amount 25*(round % 5) runs 0, 25, 50, 75, 100, 0, 25, 50.
    const PaletteTable palette = round == 0 ? DefaultPaletteTable() : RandomPalette(random);
    const DitherMethodEntry& method = MethodTable[round % MethodTable.size()];
    for (const ScreenMode& mode : BitmapModeTable) {
      SCOPED_TRACE("round " + std::to_string(round) + ", mode " + std::to_string(mode.number));
      const auto picture = RandomImage(random, mode.width, 256);
      const auto remapped = RemapImage(*picture, mode.number, method.code, 25 * (round % 5),
                                       palette);
      ASSERT_TRUE(remapped);
      const auto dump = EncodeBBCScreen(*remapped, mode.number, palette);
      ASSERT_TRUE(dump);
      const auto decoded = DecodeBBCScreen(*dump, mode.number, palette);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width(), mode.width);
      EXPECT_EQ(decoded->height(), 256);
      // Pixels compare as colours. Where a random palette repeats a colour, whichever slot the
      // encoder chose still decodes to the same pixel.
      EXPECT_EQ(Pixels(*decoded), Pixels(*remapped));
    }
  }
  EXPECT_TRUE(TakeReportedErrors().empty());
}

// Every byte value decodes and encodes back, except the flashing bit of the eight-colour
// layout (bits 7 and 6), which is read as clear.
TEST(DecodeBBCScreenTest, EncodingADecodedDumpGivesItsBytesBack) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int> byte(0, 255);
  const PaletteTable palette = DefaultPaletteTable();  // slots all different
  for (const ScreenMode& mode : BitmapModeTable) {
    SCOPED_TRACE(mode.number);
    std::vector<unsigned char> dump(mode.screen_length);
    for (unsigned char& b : dump) b = static_cast<unsigned char>(byte(random));
    const auto decoded = DecodeBBCScreen(dump, mode.number, palette);
    ASSERT_TRUE(decoded);
    // Eight-colour modes use six bits per byte, and the top two flashing bits are read as clear.
    // So a byte of 0xFF must re-encode as 0x3F.
    const unsigned char kept = mode.colours == 8 ? 0x3F : 0xFF;
    for (unsigned char& b : dump) b &= kept;
    EXPECT_EQ(*EncodeBBCScreen(*decoded, mode.number, palette), dump);
  }
}

TEST(DecodeBBCScreenTest, ReadsPixelsFromTheirBitsAndCells) {
  PaletteTable palette = DefaultPaletteTable();
  palette.Set(1, 2, MakeColour(10, 20, 30));  // any colour: the slot's, not a fixed one
  const struct {
    const char* label;
    int mode;
    std::size_t offset;
    unsigned char byte;
    int x, y;                // the first of the byte's pixels
    std::vector<int> slots;  // of the byte's pixels, left to right
  } cases[] = {
      {"mode 0 alternate", 0, 0, 0xAA, 0, 0, {1, 0, 1, 0, 1, 0, 1, 0}},
      {"mode 1 row 1", 1, 1, 0x35, 0, 1, {0, 1, 2, 3}},
      {"mode 1 next cell", 1, 8, 0x35, 4, 0, {0, 1, 2, 3}},
      {"mode 1 next character row", 1, 640, 0xF3, 0, 8, {2, 2, 3, 3}},
      {"mode 2", 2, 7, 0x26, 0, 7, {5, 2}},
      {"mode 2 flashing bits ignored", 2, 0, 0xFF, 0, 0, {7, 7}},
      {"mode 4 last byte", 4, 10239, 0x81, 312, 255, {1, 0, 0, 0, 0, 0, 0, 1}},
      {"mode 5 second character row", 5, 320, 0x0F, 0, 8, {1, 1, 1, 1}},
      {"mode 8 two pixels", 8, 16, 0x3F, 4, 0, {7, 7}},
  };
  // In mode 1 each byte holds four pixels, and pixel i takes bit 7-i as its high bit and bit 3-i
  // as its low bit. So 0x35 (0011 0101) gives 00, 01, 10, 11, slots 0 to 3. Each 8-byte cell holds
  // one character's rows: offset 1 is row 1, offset 8 is the next cell four pixels on, and offset
  // 640 (80 cells of 8) starts the next character row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<unsigned char> dump(FindScreenMode(c.mode)->screen_length, 0);
    // In mode 2, 0x26 (0010 0110) reads bits 5,3,1 as 101 = 5 and bits 4,2,0 as 010 = 2. Mode 4's
    // offset 10239 is 31*320 + 39*8 + 7, which is character row 31, cell 39, row 7, giving y = 255
    // and x = 312.
    dump[c.offset] = c.byte;
    const auto image = DecodeBBCScreen(dump, c.mode, palette);
    ASSERT_TRUE(image);
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      EXPECT_EQ(image->row(c.y)[c.x + i], palette.Get(c.mode, c.slots[i])) << i;
    }
    // Every other pixel is logical colour 0.
    std::size_t zero = 0;
    for (Colour pixel : Pixels(*image)) zero += pixel == palette.Get(c.mode, 0);
    // The test uses at least rather than exactly, because some of the byte's own pixels are slot 0
    // as well.
    EXPECT_GE(zero, image->pixel_count() - c.slots.size());
  }
}

TEST(DecodeBBCScreenTest, ATeletextDumpShowsItsPageDrawn) {
  TakeReportedErrors();
  std::vector<unsigned char> dump(kTeletextBytes);
  // The bytes are the low byte of k*131+7, so they vary across the page.
  for (int k = 0; k < kTeletextBytes; ++k) dump[k] = static_cast<unsigned char>(k * 131 + 7);
  const PaletteTable palette = DefaultPaletteTable();
  const auto decoded = DecodeBBCScreen(dump, 7, palette);
  ASSERT_TRUE(decoded);
  const auto drawn = RenderTeletext(dump);
  ASSERT_EQ(decoded->width(), kTeletextWidth);
  ASSERT_EQ(decoded->height(), kTeletextHeight);
  // Decoding a teletext dump must give exactly RenderTeletext's drawing.
  EXPECT_EQ(Pixels(*decoded), Pixels(*drawn));
  // Given mode 7, DisplayShape draws the decoded page 512 rows tall.
  const auto display = DisplayShape(*decoded, *FindScreenMode(7));
  ASSERT_TRUE(display);
  EXPECT_EQ(display->height(), 512);
  // A kilobyte is all of mode 7's memory, but only 1000 bytes of it are a screen.
  EXPECT_FALSE(DecodeBBCScreen(std::vector<unsigned char>(1024), 7, palette));
  // The refused kilobyte gives exactly one report.
  EXPECT_EQ(TakeReportedErrors().size(), 1u);
}

TEST(DisplayShapeTest, DrawsEachPixelAsTheDisplayDoes) {
  std::mt19937 random(640);
  for (const ScreenMode& mode : BitmapModeTable) {
    SCOPED_TRACE(mode.number);
    const auto screen = RandomImage(random, mode.width, 256);
    const auto display = DisplayShape(*screen);
    ASSERT_TRUE(display);
    ASSERT_EQ(display->width(), 640);
    ASSERT_EQ(display->height(), 512);
    // across is how many display columns each screen pixel spans, 640 divided by the mode's width.
    // Each screen row spans two display rows, hence y / 2.
    const int across = 640 / mode.width;
    // Every third row and every fifth column is sampled.
    for (int y = 0; y < 512; y += 3) {
      for (int x = 0; x < 640; x += 5) {
        ASSERT_EQ(display->row(y)[x], screen->row(y / 2)[x / across]) << x << "," << y;
      }
    }
  }
  // A width that belongs to no mode, 300 here, gives null.
  EXPECT_EQ(DisplayShape(*CreateBlankImage(300, 256)), nullptr);
}

TEST(DecodeBBCScreenTest, RefusesModesAndLengthsThatAreNoScreen) {
  const PaletteTable palette = DefaultPaletteTable();
  const struct {
    const char* label;
    int mode;
    std::size_t length;
    std::string reason;
    std::string detail;
  } cases[] = {
      {"mode 3", 3, 0x4000, "Invalid screen mode parameter passed (3) in DecodeBBCScreen().", ""},
      {"mode 2 with mode 5's length", 2, 10240,
       "Screen dump of the wrong length (10240) in DecodeBBCScreen().",
       "A mode 2 screen is 20480 bytes."},
      {"mode 8 one byte long", 8, 10241,
       "Screen dump of the wrong length (10241) in DecodeBBCScreen().",
       "A mode 8 screen is 10240 bytes."},
      {"mode 0 empty", 0, 0, "Screen dump of the wrong length (0) in DecodeBBCScreen().",
       "A mode 0 screen is 20480 bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TakeReportedErrors();
    // The fill byte does not matter; only the length and mode decide the refusal.
    const std::vector<unsigned char> dump(c.length, 0x55);
    EXPECT_EQ(DecodeBBCScreen(dump, c.mode, palette), nullptr);
    const std::vector<ReportedError> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, ErrorMessageText(c.reason));
    // The detail names the length the mode needs. An invalid mode gets an empty detail.
    EXPECT_EQ(reports[0].detail, c.detail);
  }
}

TEST(LoadBBCScreenTest, ReadsAnExactDumpAndRefusesEveryOtherFile) {
  const TempDir dir;
  const PaletteTable palette = DefaultPaletteTable();
  // 10240 bytes is the right length for mode 5 but not for modes 1 or 7, which the cases below
  // rely on.
  std::string screen(10240, '\x1B');
  WriteFileBytes(dir.File("exact"), screen);
  WriteFileBytes(dir.File("short"), screen.substr(1));
  // This gives 10240 + 100000 = 110240 bytes.
  WriteFileBytes(dir.File("long"), screen + std::string(100000, 'x'));
  std::filesystem::create_directory(dir.File("folder"));

  TakeReportedErrors();
  const auto image = LoadBBCScreen(dir.File("exact"), 5, palette);
  ASSERT_TRUE(image);
  const std::vector<unsigned char> bytes(screen.begin(), screen.end());
  // Loading an exact file must give the same pixels as decoding its bytes directly.
  EXPECT_EQ(Pixels(*image), Pixels(*DecodeBBCScreen(bytes, 5, palette)));
  EXPECT_TRUE(TakeReportedErrors().empty());

  const struct {
    std::string name;
    int mode;
    std::string reason;
  } cases[] = {
      {"short", 5, "Screen dump of the wrong length (10239) in LoadBBCScreen()."},
      {"long", 4, "Screen dump of the wrong length (110240) in LoadBBCScreen()."},
      {"exact", 1, "Screen dump of the wrong length (10240) in LoadBBCScreen()."},
      {"missing", 5, "Unable to read the screen file (" + dir.File("missing") +
                         ") in LoadBBCScreen()."},
      {"folder", 5, "Unable to read the screen file (" + dir.File("folder") +
                        ") in LoadBBCScreen()."},
      {"exact", 6, "Invalid screen mode parameter passed (6) in LoadBBCScreen()."},
      {"exact", 7, "Screen dump of the wrong length (10240) in LoadBBCScreen()."},
  };
  // For the exact file asked as mode 6, the reported reason is the invalid mode, not the length. A
  // missing file and a folder both give the unreadable-file reason, and each failure gives null
  // and one report.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " as mode " + std::to_string(c.mode));
    EXPECT_EQ(LoadBBCScreen(dir.File(c.name), c.mode, palette), nullptr);
    const std::vector<ReportedError> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, ErrorMessageText(c.reason));
  }
}

}  // namespace
}  // namespace zarbex
