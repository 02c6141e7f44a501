// The best settings: a search that narrows as it goes, since trying every palette with every
// combination would cost more than a minute a picture.
#include "convert/search/best_settings.h"

#include <algorithm>
#include <vector>

#include "convert/search/best_palette.h"
#include "convert/search/optimised_remap.h"
#include "convert/search/remap_stage.h"
#include "convert/search/share_out.h"

namespace zarbex {
namespace {

// The combinations whose every palette is tried. Past the third, the ranking with the given
// palette seldom changes once the palette is chosen.
constexpr int kPaletteSearches = 3;
// The palettes the optimising method refines, the best by its start first: refining reorders
// them now and then, most in the modes of two colours.
constexpr int kRefinedPalettes = 2;

std::vector<ConversionSettings> Combinations(const ConversionSettings& given) {
  std::vector<ConversionSettings> combinations;
  for (const DitherMethodEntry& method : MethodTable) {
    if (method.kind == MethodKind::kOptimise) continue;
    for (const ScanOrder scan : {ScanOrder::kLeftToRight, ScanOrder::kSerpentine}) {
      // Only diffusion scans: other methods come out the same either way.
      if (scan == ScanOrder::kSerpentine && method.kind != MethodKind::kDiffusion) continue;
      for (const ColourMatch match : {ColourMatch::kClassic, ColourMatch::kPerceptual}) {
        ConversionSettings settings = given;
        settings.method = method.code;
        settings.scan = scan;
        settings.match = match;
        combinations.push_back(settings);
      }
    }
  }
  return combinations;
}

// The fraction [from, to) of a whole search that one step of it is.
std::function<bool(double)> StepProgress(const std::function<bool(double)>& progress,
                                         double from, double to) {
  if (!progress) return {};
  return [&progress, from, to](double fraction) { return progress(from + (to - from) * fraction); };
}

}  // namespace

BestSettings FindBestSettings(const RasterImage& working, const PixelRect& area,
                              const QualityReference& reference,
                              const ConversionSettings& given,
                              const std::function<bool(double fraction)>& progress,
                              int threads) {
  const ScreenMode* mode = FindScreenMode(given.mode);
  if (mode == nullptr || mode->kind != ScreenKind::kBitmap) return {};
  // Every combination with the given palette.
  const std::vector<ConversionSettings> combinations = Combinations(given);
  std::vector<double> scores(combinations.size());
  std::vector<std::unique_ptr<RasterImage>> results(combinations.size());
  const bool all = ShareOut(
      static_cast<int>(combinations.size()), ThreadsToUse(threads),
      [&](int i) {
        results[i] = ScoredRemap(working, area, combinations[i], reference, scores[i]);
      },
      StepProgress(progress, 0.0, 0.1));
  if (!all) return {};
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(combinations.size()); ++i) {
    if (results[i]) order.push_back(i);
  }
  if (order.empty()) return {};
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] < scores[b]; });

  BestSettings best{combinations[order[0]], std::move(results[order[0]]), scores[order[0]]};
  // Every palette for the best few.
  const int searches = std::min<int>(kPaletteSearches, static_cast<int>(order.size()));
  for (int k = 0; k < searches; ++k) {
    ConversionSettings settings = combinations[order[k]];
    const BestPalette palette =
        FindBestPalette(working, area, reference, settings,
                        StepProgress(progress, 0.1 + 0.15 * k, 0.25 + 0.15 * k), threads);
    if (!palette.found) {
      if (progress) return {};  // stopped
      continue;
    }
    if (palette.score < best.score) {
      UsePalette(settings, palette.colours);
      best.settings = settings;
      best.score = palette.score;
      best.screen.reset();  // made again below, once the search is over
    }
  }
  // The optimising method, with the palettes that suit the diffusion it starts from.
  ConversionSettings optimised = given;
  optimised.method = kDitherOptimised;
  // What it shows as its scan and matching: those of the diffusions it starts from.
  optimised.scan = kStartingDiffusions[0].scan;
  optimised.match = kStartingDiffusions[0].match;
  const std::vector<RankedPalette> palettes =
      RankPalettes(working, area, reference, optimised, StepProgress(progress, 0.55, 0.65),
                   threads);
  if (palettes.empty() && progress) return {};
  const int refines = std::clamp(static_cast<int>(palettes.size()), 1, kRefinedPalettes);
  for (int k = 0; k < refines; ++k) {
    ConversionSettings settings = optimised;
    if (!palettes.empty()) UsePalette(settings, palettes[k].colours);
    const double from = 0.65 + 0.35 * k / refines, to = 0.65 + 0.35 * (k + 1) / refines;
    auto refined = RemapWorking(working, area, settings, StepProgress(progress, from, to),
                                &reference, threads);
    if (!refined) continue;
    const double score = reference.ScoreOf(*refined);
    if (score < best.score) best = {settings, std::move(refined), score};
  }
  if (!best.screen) best.screen = RemapWorking(working, area, best.settings);
  return best;
}

}  // namespace zarbex
