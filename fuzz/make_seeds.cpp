// Writes small WebP and GIF files of every kind the decoders read into a folder, as seeds for
// the fuzz targets: the shared corpus holds none of these formats.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/gif_files.h"
#include "support/webp_files.h"

namespace {

using zarbex::Colour;
using zarbex::MakeColour;
namespace support = zarbex::testing_support;

// The stream is a temporary, so the file is flushed and closed at the end of this one statement.
void Write(const std::string& folder, const std::string& name,
           const std::vector<unsigned char>& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Every channel stays within a byte: x * 11 reaches 242 at x = 22, y * 23 reaches 230 at y = 10,
  // and x ^ y is at most 31, so (x ^ y) * 7 is at most 217.
  auto picture = zarbex::CreateBlankImage(23, 11);
  std::vector<std::uint8_t> indices, alpha;
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 23; ++x) {
      picture->row(y)[x] = MakeColour(x * 11, y * 23, (x ^ y) * 7);
      // Indices reach 22 + 10 * 5 = 72, so each one names an entry of the 256-colour palette built
      // below; alpha runs from 0 to 250 in steps of 25, one value a row.
      indices.push_back(static_cast<std::uint8_t>(x + y * 5));
      alpha.push_back(static_cast<std::uint8_t>(y * 25));
    }
  }
  Write(folder, "lossless.webp", support::EncodeWebp(*picture));
  Write(folder, "lossless-alpha.webp", support::EncodeWebp(*picture, {.alpha = alpha}));
  Write(folder, "lossy.webp", support::EncodeWebp(*picture, {.lossless = false}));
  Write(folder, "lossy-alpha.webp",
        support::EncodeWebp(*picture, {.lossless = false, .alpha = alpha}));
  Write(folder, "animated.webp",
        support::AnimatedWebp(30, 16,
                              {{support::EncodeWebp(*picture, {.lossless = false}), 2, 4},
                               {support::EncodeWebp(*picture), 0, 0}},
                              MakeColour(1, 2, 3)));

  std::vector<Colour> palette, small = {0, MakeColour(255, 0, 0), MakeColour(0, 255, 0),
                                        MakeColour(0, 0, 255)};
  for (int i = 0; i < 256; ++i) palette.push_back(MakeColour(i, 255 - i, i / 2));
  std::vector<std::uint8_t> small_indices;
  // Masking with 3 keeps every index inside the four-entry local palette.
  for (const std::uint8_t i : indices) small_indices.push_back(i & 3);
  const support::GifFrame frame{.width = 23, .height = 11, .indices = indices};
  support::GifFrame interlaced = frame;
  interlaced.interlaced = true;
  // The frame sits at (3, 2), so its 23 x 11 pixels end at column 26 and row 13, inside the 30 x
  // 16 screen of the animated GIF.
  support::GifFrame local{.left = 3, .top = 2, .width = 23, .height = 11, .indices = small_indices,
                          .local_palette = small, .transparent_index = 2};
  Write(folder, "87a.gif", support::EncodeGif({23, 11, palette, 0, false}, {frame}));
  Write(folder, "interlaced.gif", support::EncodeGif({23, 11, palette}, {interlaced}));
  Write(folder, "animated.gif", support::EncodeGif({30, 16, palette, 5}, {local, frame}));
  return 0;
}
