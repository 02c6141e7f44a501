// The mean quality score per mode, at strength 100 with the mode's default palette, of every
// listed method with the classic matching and scan and with perceptual matching and the
// serpentine scan; then of what --best chooses, against Floyd-Steinberg (classic) and against
// the best of the other methods. Over the picture set made in code and the pictures in the
// folders given, each set on its own.
//
//   method_scores [--save DIR] [FOLDER...]
//
// --save writes each picture of the set as a PNG into DIR, to look at.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/conversion/pipeline.h"
#include "convert/dither/dither_kernels.h"
#include "convert/search/best_settings.h"
#include "convert/search/quality_score.h"
#include "convert/search/remap_stage.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/decoder_registry.h"
#include "imaging/png_writer.h"
#include "picture_set.h"

namespace zarbex {
namespace {

struct Row {
  std::string label;
  int method = kDitherNone;  // for the rows of one method
  ScanOrder scan = ScanOrder::kLeftToRight;
  ColourMatch match = ColourMatch::kClassic;
  bool best = false;  // the row of --best
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const bool perceptual : {false, true}) {
    for (const DitherMethodEntry& method : MethodTable) {
      // The optimising method chooses its own scan and matching.
      if (method.kind == MethodKind::kOptimise && perceptual) continue;
      Row row{method.label, method.code};
      if (perceptual && method.kind != MethodKind::kOptimise) {
        row.label += " (perceptual";
        row.label += method.kind == MethodKind::kDiffusion ? ", serpentine)" : ")";
        row.scan = ScanOrder::kSerpentine;
        row.match = ColourMatch::kPerceptual;
      }
      rows.push_back(row);
    }
  }
  rows.push_back({"--best", kDitherNone, {}, {}, true});
  return rows;
}

void Measure(const std::vector<NamedPicture>& pictures, const std::string& title) {
  const std::vector<Row> rows = Rows();
  std::vector<std::vector<double>> mean(rows.size(), std::vector<double>(BitmapModeTable.size(), 0.0));
  for (const NamedPicture& named : pictures) {
    for (std::size_t m = 0; m < BitmapModeTable.size(); ++m) {
      ConversionSettings settings;
      settings.mode = BitmapModeTable[m].number;
      settings.strength = 100;
      const QualityReference reference = *ScoreReference(*named.picture, settings);
      const ScaledPicture scaled = ScalePicture(*named.picture, settings, false);
      for (std::size_t k = 0; k < rows.size(); ++k) {
        double score = 0;
        if (rows[k].best) {
          score = FindBestSettings(*scaled.working, scaled.working_area, reference, settings).score;
        } else {
          ConversionSettings row_settings = settings;
          row_settings.method = rows[k].method;
          row_settings.scan = rows[k].scan;
          row_settings.match = rows[k].match;
          score = reference.ScoreOf(*RemapWorking(*scaled.working, row_settings, {}, &reference));
        }
        mean[k][m] += score / pictures.size();
      }
    }
    std::fprintf(stderr, "  scored %s\n", named.name.c_str());
  }
  std::printf("\n%s: mean score of %zu pictures (lower is better), strength 100, the modes' "
              "default palettes but for --best\n",
              title.c_str(), pictures.size());
  std::printf("%-46s", "method");
  for (const ScreenMode& mode : BitmapModeTable) std::printf("%9s", mode.label);
  std::printf("\n");
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::printf("%-46s", rows[k].label.c_str());
    for (std::size_t m = 0; m < BitmapModeTable.size(); ++m) std::printf("%9.3f", mean[k][m]);
    std::printf("\n");
  }
  // Floyd-Steinberg as the original method has it; the best of the others is the lowest mean
  // of any row but the optimising method's and --best's.
  const std::size_t floyd = std::find_if(rows.begin(), rows.end(), [](const Row& row) {
                              return row.method == kDitherFloydSteinberg;
                            }) - rows.begin();
  const std::size_t best = rows.size() - 1;
  std::printf("%-46s", "--best vs Floyd-Steinberg");
  for (std::size_t m = 0; m < BitmapModeTable.size(); ++m) {
    std::printf("%8.1f%%", 100.0 * (mean[best][m] / mean[floyd][m] - 1));
  }
  std::printf("\n%-46s", "--best vs the best other method");
  for (std::size_t m = 0; m < BitmapModeTable.size(); ++m) {
    double lowest = 1e9;
    for (std::size_t k = 0; k < best; ++k) {
      if (FindDitherMethod(rows[k].method)->kind != MethodKind::kOptimise) {
        lowest = std::min(lowest, mean[k][m]);
      }
    }
    std::printf("%8.1f%%", 100.0 * (mean[best][m] / lowest - 1));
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
  Measure(set, "the picture set made in code");
  for (const std::string& folder : folders) {
    const std::vector<NamedPicture> pictures = PicturesIn(folder);
    if (pictures.empty()) {
      std::fprintf(stderr, "method_scores: no pictures in %s\n", folder.c_str());
      continue;
    }
    Measure(pictures, folder);
  }
  return 0;
}
