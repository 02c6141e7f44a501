// Mode 7 pictures: the row search against the straightforward converter, by the quality score
// (lower is better), over the pictures in the folders given, each stretched over the teletext
// area, seen from the viewing distance (--viewing-distance, in picture heights; 3.5 unless
// given). With --sheets DIR, a contact sheet a picture: the picture, the search's screen and the
// straightforward one, side by side as the display shows them.
//
//   teletext_compare [--sheets DIR] [--viewing-distance H] [--no-hold] [--no-separated]
//                    [--no-background] FOLDER...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/machine/teletext_render.h"
#include "convert/search/quality_score.h"
#include "convert/search/teletext_search.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"
#include "teletext_baseline.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

bool WritePng(const RasterImage& image, const fs::path& path) {
  const auto png = EncodePng(image);
  if (!png) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png->data(), 1, png->size(), file) == png->size();
  return std::fclose(file) == 0 && written;
}

double ScoreOf(const QualityReference& reference, const std::vector<std::uint8_t>& memory) {
  const auto drawn = RenderTeletext(memory);
  const auto display = drawn ? TeletextOnDisplay(*drawn) : nullptr;
  return display ? reference.ScoreOf(*display) : -1;
}

int Run(int argc, char** argv) {
  TeletextOptions options;
  std::string sheets;
  double distance = kDefaultViewingDistance;
  std::vector<std::string> folders;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--sheets") == 0 && k + 1 < argc) {
      sheets = argv[++k];
    } else if (std::strcmp(argv[k], "--viewing-distance") == 0 && k + 1 < argc) {
      distance = std::atof(argv[++k]);
    } else if (std::strcmp(argv[k], "--no-hold") == 0) {
      options.hold = false;
    } else if (std::strcmp(argv[k], "--no-separated") == 0) {
      options.separated = false;
    } else if (std::strcmp(argv[k], "--no-background") == 0) {
      options.background = false;
    } else {
      folders.push_back(argv[k]);
    }
  }
  RegisterPictureDecoders();
  const ViewingModel eye = TeletextSearchEye(distance);
  double sum_search = 0, sum_baseline = 0;
  int count = 0;
  std::printf("%-24s %10s %10s %8s %8s\n", "picture", "search", "baseline", "gain", "seconds");
  for (const std::string& folder : folders) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      const auto picture = LoadPicture(path.string());
      if (!picture) continue;
      // The picture as meant: over the teletext area, black above and below.
      const auto meant_area = ScaledCopy(*picture, kTeletextWidth, kTeletextHeight, Smooth);
      const auto meant = TeletextOnDisplay(*meant_area);
      const QualityReference reference(*meant, distance);
      const auto grid = ScaledCopy(*picture, kTeletextGridWidth, kTeletextGridHeight, Smooth);
      const auto start = std::chrono::steady_clock::now();
      const std::vector<std::uint8_t> searched = *SearchTeletextScreen(*grid, options, 0, {}, eye);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const std::vector<std::uint8_t> baseline = BaselineTeletext(*picture);
      const double a = ScoreOf(reference, searched), b = ScoreOf(reference, baseline);
      std::printf("%-24s %10.3f %10.3f %7.1f%% %8.3f\n", path.filename().c_str(), a, b,
                  100.0 * (b - a) / b, seconds);
      sum_search += a, sum_baseline += b, ++count;
      if (!sheets.empty()) {
        const auto sheet = CreateBlankImage(3 * kTeletextWidth + 16, kTeletextHeight);
        PasteImage(*sheet, *meant_area, 0, 0);
        PasteImage(*sheet, *RenderTeletext(searched), kTeletextWidth + 8, 0);
        PasteImage(*sheet, *RenderTeletext(baseline), 2 * kTeletextWidth + 16, 0);
        WritePng(*sheet, fs::path(sheets) / (path.stem().string() + ".png"));
        WritePng(*RenderTeletext(searched),
                 fs::path(sheets) / (path.stem().string() + "-search.png"));
      }
    }
  }
  if (count > 0) {
    std::printf("%-24s %10.3f %10.3f %7.1f%%\n", "mean", sum_search / count, sum_baseline / count,
                100.0 * (sum_baseline - sum_search) / sum_baseline);
  }
  return 0;
}

}  // namespace
}  // namespace zarbex

int main(int argc, char** argv) { return zarbex::Run(argc, argv); }
