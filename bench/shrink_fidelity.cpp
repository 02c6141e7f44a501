// How close smooth scaling from a picture reduced while read comes to scaling the full picture:
// each photo given is tiled (mirrored at the joins, so no seams) up to each test size, written
// as a JPEG and as a PNG, loaded both ways, and scaled to the source view and every mode's grid.
// Prints the largest difference of any channel of any pixel, and the difference that 99.9% of
// the pixels stay within.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/conversion/pipeline.h"
#include "imaging/load_picture.h"
#include "support/picture_files.h"

namespace zarbex {
namespace {

std::unique_ptr<RasterImage> Tiled(const RasterImage& photo, int width, int height) {
  auto out = CreateBlankImage(width, height);
  const auto mirror = [](int i, int n) {
    const int period = 2 * n, k = i % period;
    return k < n ? k : period - 1 - k;
  };
  for (int y = 0; y < height; ++y) {
    const Colour* in = photo.row(mirror(y, photo.height()));
    for (int x = 0; x < width; ++x) out->row(y)[x] = in[mirror(x, photo.width())];
  }
  return out;
}

// How many pixels differ by each amount in their most different channel.
struct Differences {
  std::vector<long> count = std::vector<long>(256);

  void Add(const RasterImage& a, const RasterImage& b) {
    for (std::size_t i = 0; i < a.pixel_count(); ++i) {
      const Colour p = a.pixels()[i], q = b.pixels()[i];
      ++count[std::max({std::abs(RedOf(p) - RedOf(q)), std::abs(GreenOf(p) - GreenOf(q)),
                        std::abs(BlueOf(p) - BlueOf(q))})];
    }
  }
  int Largest() const {
    for (int d = 255; d > 0; --d) {
      if (count[d] != 0) return d;
    }
    return 0;
  }
  int Within(double share) const {
    long total = 0, seen = 0;
    for (const long n : count) total += n;
    for (int d = 0; d < 256; ++d) {
      seen += count[d];
      if (seen >= share * total) return d;
    }
    return 255;
  }
};

// The differences over the source view and every mode's working copy.
Differences Compare(std::span<const unsigned char> file) {
  ConversionSettings settings;
  const PictureFile picture_file(file);
  const SourcePicture reduced = LoadSource(picture_file, settings, {}, nullptr);
  const SourcePicture full = LoadSourcePicture(picture_file, {}, {}, nullptr);
  Differences differences;
  if (!reduced.image || !full.image) return differences;
  for (const ScreenMode& mode : BitmapModeTable) {
    settings.mode = mode.number;
    const ScaledPicture a = ScalePicture(reduced, settings, true);
    const ScaledPicture b = ScalePicture(full, settings, true);
    differences.Add(*a.working, *b.working);
    if (mode.number == ModeTable.front().number) differences.Add(*a.view, *b.view);
  }
  return differences;
}

}  // namespace
}  // namespace zarbex

int main(int argc, char** argv) {
  using namespace zarbex;
  if (argc < 2) {
    std::fprintf(stderr, "usage: shrink_fidelity PHOTO...\n");
    return 2;
  }
  const int sizes[][2] = {{2600, 1100}, {4000, 3000}, {5120, 2880}, {10300, 4200}};
  std::printf("%-18s %-11s %-9s %s\n", "photo", "size", "reduction",
              "largest difference, and 99.9% within: JPEG q90 | PNG");
  int overall = 0;
  for (int k = 1; k < argc; ++k) {
    const auto photo = LoadPicture(argv[k]);
    if (!photo) {
      std::fprintf(stderr, "cannot load %s\n", argv[k]);
      return 1;
    }
    for (const auto& size : sizes) {
      const auto tiled = Tiled(*photo, size[0], size[1]);
      const auto jpeg = testing_support::EncodeJpeg(*tiled, 90);
      const auto png = EncodePng(*tiled);
      const Differences jpeg_differences = Compare(jpeg);
      const Differences png_differences = Compare(*png);
      overall = std::max({overall, jpeg_differences.Largest(), png_differences.Largest()});
      const std::string name = std::string(argv[k]).substr(std::string(argv[k]).rfind('/') + 1);
      const KeepSize keep = SmoothKeep({size[0], size[1]}, ConversionSettings{});
      std::printf("%-18s %5dx%-5d 1/%d, 1/%-3d %3d %3d | %3d %3d\n", name.c_str(), size[0],
                  size[1], ReductionFor(size[0], size[1], keep, ReductionSteps::kHalvings),
                  ReductionFor(size[0], size[1], keep, ReductionSteps::kWhole),
                  jpeg_differences.Largest(), jpeg_differences.Within(0.999),
                  png_differences.Largest(), png_differences.Within(0.999));
    }
  }
  std::printf("largest difference overall: %d\n", overall);
  return 0;
}
