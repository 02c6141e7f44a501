// The mean quality score of every listed method, per mode, with the mode's default palette at
// strength 100, over the picture set made in code and the pictures in the folders given; and of
// RefineScreen started from the best diffusing method's screen. Once with the classic matching
// and scan, once with perceptual matching and the serpentine scan. New methods of the method
// table are measured as they are added.
//
//   method_scores [--save DIR] [FOLDER...]
//
// --save writes each picture of the set as a PNG into DIR, to look at.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/dither_kernels.h"
#include "convert/pipeline.h"
#include "convert/quality_score.h"
#include "convert/refine_screen.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"
#include "picture_set.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

std::vector<NamedPicture> PicturesIn(const std::string& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<NamedPicture> pictures;
  for (const fs::path& path : paths) {
    auto picture = LoadPicture(path.string());
    if (picture) pictures.push_back({path.filename().string(), std::move(picture)});
  }
  return pictures;
}

// Mean scores, row by row (the methods, then the refined screen), column by column (modes).
void Measure(const std::vector<NamedPicture>& pictures, const std::string& title,
             ScanOrder scan, ColourMatch match) {
  const int rows = static_cast<int>(MethodTable.size()) + 1;
  std::vector<std::vector<double>> mean(rows, std::vector<double>(ModeTable.size(), 0.0));
  for (const NamedPicture& named : pictures) {
    const QualityReference reference(*named.picture);
    for (std::size_t m = 0; m < ModeTable.size(); ++m) {
      ConversionSettings settings;
      settings.mode = ModeTable[m].number;
      settings.strength = 100;
      settings.scan = scan;
      settings.match = match;
      const ScaledPicture scaled = ScalePicture(*named.picture, settings, false);
      std::unique_ptr<RasterImage> best_diffused;
      double best_diffused_score = 0;
      for (std::size_t k = 0; k < MethodTable.size(); ++k) {
        settings.method = MethodTable[k].code;
        auto result = RemapWorking(*scaled.working, settings);
        const double score = reference.ScoreOf(*result);
        mean[k][m] += score / pictures.size();
        if (MethodTable[k].kind == MethodKind::kDiffusion &&
            (!best_diffused || score < best_diffused_score)) {
          best_diffused = std::move(result);
          best_diffused_score = score;
        }
      }
      const PaletteTable::Row& row = settings.palette_row();
      RefineScreen(*named.picture, *best_diffused,
                   {row.data(), static_cast<std::size_t>(ModeTable[m].colours)}, settings.mode);
      mean[rows - 1][m] += reference.ScoreOf(*best_diffused) / pictures.size();
    }
    std::fprintf(stderr, "  scored %s\n", named.name.c_str());
  }
  std::printf("\n%s, %s matching, %s: mean score of %zu pictures (lower is better), default "
              "palettes, strength 100\n",
              title.c_str(), match == ColourMatch::kClassic ? "classic" : "perceptual",
              scan == ScanOrder::kLeftToRight ? "left to right" : "serpentine", pictures.size());
  std::printf("%-28s", "method");
  for (const ScreenMode& mode : ModeTable) std::printf("%9s", mode.label);
  std::printf("\n");
  const std::size_t floyd = std::find_if(MethodTable.begin(), MethodTable.end(),
                                         [](const DitherMethodEntry& e) {
                                           return e.code == kDitherFloydSteinberg;
                                         }) - MethodTable.begin();
  for (int k = 0; k < rows; ++k) {
    std::printf("%-28s", k + 1 < rows ? MethodTable[k].label : "refined (best diffusion)");
    for (std::size_t m = 0; m < ModeTable.size(); ++m) std::printf("%9.3f", mean[k][m]);
    std::printf("\n");
  }
  std::printf("%-28s", "refined vs Floyd-Steinberg");
  for (std::size_t m = 0; m < ModeTable.size(); ++m) {
    std::printf("%8.1f%%", 100.0 * (mean[rows - 1][m] / mean[floyd][m] - 1));
  }
  std::printf("\n");
}

}  // namespace
}  // namespace zarbex

int main(int argc, char** argv) {
  using namespace zarbex;
  RegisterPictureDecoders();
  std::vector<std::string> folders;
  std::string save_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
      save_dir = argv[++i];
    } else {
      folders.push_back(argv[i]);
    }
  }
  const std::vector<NamedPicture> set = MakePictureSet();
  if (!save_dir.empty()) {
    for (const NamedPicture& named : set) {
      const auto png = EncodePng(*named.picture);
      const std::string path = save_dir + "/" + named.name + ".png";
      if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png->data(), 1, png->size(), file);
        std::fclose(file);
      }
    }
  }
  const auto measure_both = [](const std::vector<NamedPicture>& pictures, const std::string& title) {
    Measure(pictures, title, ScanOrder::kLeftToRight, ColourMatch::kClassic);
    Measure(pictures, title, ScanOrder::kSerpentine, ColourMatch::kPerceptual);
  };
  measure_both(set, "the picture set made in code");
  for (const std::string& folder : folders) {
    const std::vector<NamedPicture> pictures = PicturesIn(folder);
    if (pictures.empty()) {
      std::fprintf(stderr, "method_scores: no pictures in %s\n", folder.c_str());
      continue;
    }
    measure_both(pictures, folder);
  }
  return 0;
}
