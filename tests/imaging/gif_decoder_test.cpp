// GIF decoding on files made in code with giflib's encoder: every pixel of the first frame
// through the right colour table, interlacing, transparency ignored, the screen around the
// frame, files cut short, hostile sizes, and reduced loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/box_reducer.h"
#include "imaging/load_picture.h"
#include "support/gif_files.h"

namespace zarbex {
namespace {

using Bytes = std::vector<unsigned char>;
using testing_support::EncodeGif;
using testing_support::GifFrame;
using testing_support::GifPalette;
using testing_support::GifScreen;

std::vector<Colour> Pixels(const RasterImage& image) {
  return {image.pixels(), image.pixels() + image.pixel_count()};
}

// 256 colours, each channel different, so a wrong table or index shows.
GifPalette Rainbow(int shift = 0) {
  GifPalette palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(MakeColour((i + shift) & 255, (i * 7 + 3 + shift) & 255, (255 - i) & 255));
  }
  return palette;
}

// Indices with detail at every pixel.
std::vector<std::uint8_t> Detailed(int width, int height) {
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) indices.push_back(static_cast<std::uint8_t>(x * 37 + y * 11));
  }
  return indices;
}

std::vector<Colour> Resolved(const std::vector<std::uint8_t>& indices, const GifPalette& palette) {
  std::vector<Colour> colours;
  for (const std::uint8_t i : indices) colours.push_back(palette[i]);
  return colours;
}

GifFrame WholeFrame(int width, int height) {
  return {.width = width, .height = height, .indices = Detailed(width, height)};
}

TEST(GifDecoderTest, FirstFramesOfEveryKind) {
  const GifPalette global = Rainbow();
  const GifPalette local = Rainbow(100);
  const std::vector<std::uint8_t> indices = Detailed(37, 23);
  GifFrame interlaced = WholeFrame(37, 23);
  interlaced.interlaced = true;
  GifFrame transparent = WholeFrame(37, 23);
  transparent.transparent_index = indices[5];
  GifFrame own_colours = WholeFrame(37, 23);
  own_colours.local_palette = local;
  const struct {
    const char* name;
    GifScreen screen;
    std::vector<GifFrame> frames;
    std::vector<Colour> expected;
  } cases[] = {
      {"87a", {37, 23, global, 0, false}, {WholeFrame(37, 23)}, Resolved(indices, global)},
      {"89a", {37, 23, global}, {WholeFrame(37, 23)}, Resolved(indices, global)},
      {"interlaced", {37, 23, global}, {interlaced}, Resolved(indices, global)},
      // The transparent index keeps its colour from the table, as a palette PNG's would.
      {"transparent index", {37, 23, global}, {transparent}, Resolved(indices, global)},
      {"local colour table", {37, 23, global}, {own_colours}, Resolved(indices, local)},
      {"only a local colour table", {37, 23, GifPalette{}}, {own_colours},
       Resolved(indices, local)},
      {"animated", {37, 23, global}, {WholeFrame(37, 23), own_colours},
       Resolved(indices, global)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = EncodeGif(c.screen, c.frames);
    std::string why;
    const auto image = LoadPictureFromMemory(file, {}, &why);
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(why, "");
    ASSERT_EQ(image->width(), 37);
    ASSERT_EQ(image->height(), 23);
    EXPECT_EQ(Pixels(*image), c.expected);
  }
}

// The colour table at `packed` + 3 (the logical screen's) or + 1 (a frame's) taken out of the
// file, with the flag that announces it; giflib's encoder writes no file without one.
Bytes WithoutTable(Bytes file, std::size_t packed) {
  const std::size_t table = packed + (packed == 10 ? 3 : 1);
  const std::size_t size = std::size_t{3} << ((file[packed] & 7) + 1);
  EXPECT_NE(file[packed] & 0x80, 0);
  file[packed] &= 0x78;
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(table),
             file.begin() + static_cast<std::ptrdiff_t>(table + size));
  return file;
}

// The screen around a first frame that does not fill it is its background colour; a frame
// reaching past the screen widens the picture; indices past the end of the colour table are
// black, and a file with no table at all reads its indices as greys.
TEST(GifDecoderTest, TheScreenAroundTheFrameAndOddTables) {
  const GifPalette four = {MakeColour(10, 20, 30), MakeColour(40, 50, 60),
                           MakeColour(70, 80, 90), MakeColour(1, 2, 3)};
  const GifFrame frame{.left = 3, .top = 2, .width = 2, .height = 2, .indices = {0, 1, 2, 3}};
  {
    const auto image = LoadPictureFromMemory(EncodeGif({6, 5, four, 3}, {frame}));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 6);
    ASSERT_EQ(image->height(), 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 3 && x < 5 && y >= 2 && y < 4;
        EXPECT_EQ(image->row(y)[x], inside ? four[(y - 2) * 2 + (x - 3)] : four[3])
            << x << ", " << y;
      }
    }
  }
  {
    const auto image = LoadPictureFromMemory(EncodeGif({4, 3, four, 3}, {frame}));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 5);
    EXPECT_EQ(image->height(), 4);
  }
  {
    // Indices written for a table of 256 colours, read through the screen's four.
    GifFrame wide = frame;
    wide.indices = {0, 1, 200, 3};
    wide.local_palette = Rainbow();
    const Bytes file = WithoutTable(EncodeGif({5, 4, four, 3}, {wide}), 13 + 12 + 9);
    const auto image = LoadPictureFromMemory(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->row(2)[4], four[1]);
    EXPECT_EQ(image->row(3)[3], 0u);
  }
  {
    GifFrame greys = frame;
    greys.indices = {0, 1, 200, 3};
    const Bytes file = WithoutTable(EncodeGif({5, 4, Rainbow()}, {greys}), 10);
    const auto image = LoadPictureFromMemory(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->row(3)[3], MakeColour(200, 200, 200));
    EXPECT_EQ(image->row(2)[4], MakeColour(1, 1, 1));
    EXPECT_EQ(image->row(0)[0], 0u);  // no table, no background colour
  }
}

// Rows read before the cut keep their colours and the rest is black: the rows of the frame
// in the order they are stored, top to bottom or pass by pass. A file cut before any row is no
// picture.
TEST(GifDecoderTest, FilesCutShortKeepTheRowsBeforeTheCut) {
  const GifPalette palette = Rainbow();
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "in order");
    GifFrame frame = WholeFrame(64, 64);
    frame.interlaced = interlaced;
    const Bytes file = EncodeGif({64, 64, palette}, {frame});
    const std::vector<Colour> whole = Resolved(frame.indices, palette);
    using Passes = std::vector<std::pair<int, int>>;  // first row and step of each pass
    const Passes passes = interlaced ? Passes{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : Passes{{0, 1}};
    std::vector<int> stored;
    for (const auto& [first, step] : passes) {
      for (int y = first; y < 64; y += step) stored.push_back(y);
    }
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 3 / 4));
    std::string why;
    const auto image = LoadPictureFromMemory(cut, {}, &why);
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(why, "damaged data: the file ends early");
    ASSERT_EQ(image->width(), 64);
    ASSERT_EQ(image->height(), 64);
    auto kept = [&](int y) {
      return std::equal(image->row(y), image->row(y) + 64, whole.begin() + 64 * y);
    };
    std::size_t read = 0;
    while (read < stored.size() && kept(stored[read])) ++read;
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, stored.size());
    for (std::size_t i = read; i < stored.size(); ++i) {
      const int y = stored[i];
      EXPECT_TRUE(std::all_of(image->row(y), image->row(y) + 64, [](Colour c) { return c == 0; }))
          << y;
    }

    const Bytes header_only(file.begin(), file.begin() + 13 + 3 * 256 + 5);
    EXPECT_EQ(LoadPictureFromMemory(header_only, {}, &why), nullptr);
    EXPECT_EQ(why, "damaged data: the file ends early");
  }
}

TEST(GifDecoderTest, HostileSizesAreRefusedBeforeDecoding) {
  const GifPalette palette = Rainbow();
  const struct {
    const char* name;
    GifScreen screen;
    GifFrame frame;
    const char* why;
  } cases[] = {
      {"a screen past the budget", {65535, 65535, palette}, WholeFrame(2, 2),
       "the picture is 65535 x 65535 pixels, more than the budget of 100 megapixels "
       "(--max-pixels)"},
      {"a frame far past the screen", {2, 2, palette},
       {.left = 65000, .top = 0, .width = 2, .height = 2, .indices = {0, 1, 2, 3}},
       "the picture is 65002 x 2 pixels, wider or taller than 32767 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(LoadPictureFromMemory(EncodeGif(c.screen, {c.frame}), {}, &why), nullptr);
    EXPECT_EQ(why, c.why);
  }
  // A frame of no size.
  Bytes file = EncodeGif({4, 4, palette}, {WholeFrame(2, 2)});
  const std::size_t descriptor = 13 + 3 * 256;
  ASSERT_EQ(file[descriptor], ',');
  file[descriptor + 5] = 0;  // the width's low byte: a width of 0
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(file, {}, &why), nullptr);
  EXPECT_EQ(why, "damaged data: the first frame is 0 x 2 pixels");
}

// Stored in order, rows are reduced as they are read; interlaced, the frame is read whole and
// reduced afterwards. Either way the kept pixels are the block means of the full picture.
TEST(GifDecoderTest, ReducedLoadsKeepTheBlockMeans) {
  const GifPalette palette = Rainbow();
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "in order");
    GifFrame frame{.left = 4, .top = 3, .width = 95, .height = 40, .indices = Detailed(95, 40)};
    frame.interlaced = interlaced;
    const Bytes file = EncodeGif({103, 47, palette, 9}, {frame});
    const auto full = LoadPictureFromMemory(file);
    ASSERT_NE(full, nullptr);
    const SourcePicture kept = LoadSourcePicture(PictureFile(file), {}, KeepSize{20, 9});
    ASSERT_NE(kept.image, nullptr);
    EXPECT_EQ(kept.reduction, 5);
    EXPECT_EQ(Pixels(*kept.image), Pixels(*BoxReduce(*full, 5)));
  }
}

}  // namespace
}  // namespace zarbex
