// The best settings: a search that narrows as it goes, since trying every palette with every
// combination would cost minutes a picture.
#include "convert/search/best_settings.h"

#include <algorithm>
#include <vector>

#include "convert/search/best_palette.h"
#include "convert/search/optimised_remap.h"
#include "convert/search/remap_stage.h"
#include "convert/search/share_out.h"

namespace zarbex {
namespace {

// The combinations whose other scan and lower strengths are tried.
constexpr int kRefinedCombinations = 3;
// The strengths tried below the given one: near the screen, a diffusion at full strength
// scatters pixels of far lightness that a gentler one leaves out.
constexpr int kLowerStrengths[] = {85, 70, 55};
// The palettes, best first by the best combination, that the runner-up and the optimising
// method's starts are tried on: the ranking of palettes changes little between them.
constexpr int kPalettesForOthers = 4;
constexpr int kPalettesForStarts = 2;
// The palettes, best first with classic matching, tried with perceptual matching.
constexpr int kPalettesForPerceptual = 6;

// A tie goes to the earlier candidate, so the order of trying decides nothing else.
struct Scored {
  ConversionSettings settings;
  double score = 0;
  std::unique_ptr<RasterImage> screen;
};

// Remaps and scores every candidate on the threads; false when stopped. A candidate that
// could not be made is left out.
bool ScoreAll(const std::vector<ConversionSettings>& candidates, const RasterImage& working,
              const PixelRect& area, const QualityReference& reference, int threads,
              const std::function<bool(double)>& progress, std::vector<Scored>& out) {
  std::vector<Scored> scored(candidates.size());
  const bool all = ShareOut(
      static_cast<int>(candidates.size()), ThreadsToUse(threads),
      [&](int i) {
        scored[i].settings = candidates[i];
        scored[i].screen = ScoredRemap(working, area, candidates[i], reference, scored[i].score);
      },
      progress);
  if (!all) return false;
  for (Scored& s : scored) {
    if (s.screen) out.push_back(std::move(s));
  }
  return true;
}

std::vector<ConversionSettings> Combinations(const ConversionSettings& given) {
  std::vector<ConversionSettings> combinations;
  for (const DitherMethodEntry& method : MethodTable) {
    if (method.kind == MethodKind::kOptimise) continue;
    for (const ColourMatch match : {ColourMatch::kClassic, ColourMatch::kPerceptual}) {
      ConversionSettings settings = given;
      settings.method = method.code;
      // Diffusions start serpentine, which seldom loses; the best few try the other scan.
      settings.scan = method.kind == MethodKind::kDiffusion ? ScanOrder::kSerpentine
                                                            : ScanOrder::kLeftToRight;
      settings.match = match;
      combinations.push_back(settings);
    }
  }
  return combinations;
}

// The other scan and the lower strengths of a combination, as far as they change anything.
std::vector<ConversionSettings> Variations(const ConversionSettings& settings,
                                           bool choose_strength) {
  std::vector<ConversionSettings> variations;
  const MethodKind kind = FindDitherMethod(settings.method)->kind;
  if (kind == MethodKind::kDiffusion) {
    ConversionSettings other = settings;
    other.scan = ScanOrder::kLeftToRight;
    variations.push_back(other);
  }
  if (choose_strength && kind != MethodKind::kNearest) {
    for (const int strength : kLowerStrengths) {
      if (strength >= settings.strength) continue;
      ConversionSettings lower = settings;
      lower.strength = strength;
      variations.push_back(lower);
    }
  }
  return variations;
}

void SortByScore(std::vector<Scored>& scored) {
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score < b.score; });
}

// The fraction [from, to) of a whole search that one step of it is.
std::function<bool(double)> StepProgress(const std::function<bool(double)>& progress,
                                         double from, double to) {
  if (!progress) return {};
  return [&progress, from, to](double fraction) { return progress(from + (to - from) * fraction); };
}

std::vector<std::vector<Colour>> FirstPalettes(const std::vector<RankedPalette>& ranked, int n) {
  std::vector<std::vector<Colour>> palettes;
  for (int k = 0; k < std::min<int>(n, static_cast<int>(ranked.size())); ++k) {
    palettes.push_back(ranked[k].colours);
  }
  return palettes;
}

}  // namespace

BestSettings FindBestSettings(const RasterImage& working, const PixelRect& area,
                              const QualityReference& reference,
                              const ConversionSettings& given, const BestSearch& search) {
  const ScreenMode* mode = FindScreenMode(given.mode);
  if (mode == nullptr || mode->kind != ScreenKind::kBitmap) return {};
  const auto& progress = search.progress;
  ConversionSettings start = given;
  if (search.choose_strength) start.strength = 100;
  // Every method and matching with the given palette.
  std::vector<Scored> scored;
  if (!ScoreAll(Combinations(start), working, area, reference, search.threads,
                StepProgress(progress, 0.0, 0.1), scored)) {
    return {};
  }
  if (scored.empty()) return {};
  SortByScore(scored);
  // The other scan and gentler strengths for the best few.
  std::vector<ConversionSettings> variations;
  for (int k = 0; k < std::min<int>(kRefinedCombinations, static_cast<int>(scored.size())); ++k) {
    for (ConversionSettings& v : Variations(scored[k].settings, search.choose_strength)) {
      variations.push_back(std::move(v));
    }
  }
  if (!ScoreAll(variations, working, area, reference, search.threads,
                StepProgress(progress, 0.1, 0.2), scored)) {
    return {};
  }
  SortByScore(scored);

  BestSettings best{scored[0].settings, std::move(scored[0].screen), scored[0].score};
  // Every palette for the best; the palettes that ranked best there for the runner-up. With
  // perceptual matching every palette is first ranked with the classic matching, several times
  // faster and ranking palettes much alike, and only the leaders are tried as they are.
  ConversionSettings classic = best.settings;
  classic.match = ColourMatch::kClassic;
  std::vector<RankedPalette> ranked =
      RankPalettes(working, area, reference, classic, StepProgress(progress, 0.2, 0.4),
                   search.threads);
  if (ranked.empty() && progress) return {};  // stopped
  if (best.settings.match != ColourMatch::kClassic && !ranked.empty()) {
    ranked = RankPalettes(working, area, reference, best.settings,
                          StepProgress(progress, 0.4, 0.45), search.threads,
                          FirstPalettes(ranked, kPalettesForPerceptual));
    if (ranked.empty() && progress) return {};
  }
  const std::vector<std::vector<Colour>> leading = FirstPalettes(ranked, kPalettesForOthers);
  const auto take = [&best](const ConversionSettings& settings, const RankedPalette& palette) {
    if (palette.score < best.score) {
      best.settings = settings;
      UsePalette(best.settings, palette.colours);
      best.score = palette.score;
      best.screen.reset();  // made again below, once the search is over
    }
  };
  if (!ranked.empty()) take(best.settings, ranked.front());
  if (scored.size() > 1 && !leading.empty()) {
    const ConversionSettings runner_up = scored[1].settings;
    const std::vector<RankedPalette> others =
        RankPalettes(working, area, reference, runner_up, StepProgress(progress, 0.45, 0.5),
                     search.threads, leading);
    if (others.empty() && progress) return {};
    if (!others.empty()) take(runner_up, others.front());
  }

  // The optimising method, at the strength that did best, from the start that suits each of
  // the leading palettes; the best start is refined.
  ConversionSettings optimised = best.settings;
  optimised.method = kDitherOptimised;
  if (!search.choose_strength) optimised.strength = given.strength;
  // What it shows as its scan and matching: those of the diffusions it starts from.
  optimised.scan = kOptimisedStarts[0].scan;
  optimised.match = kOptimisedStarts[0].match;
  std::vector<std::vector<Colour>> starts = FirstPalettes(ranked, kPalettesForStarts);
  const std::vector<Colour> chosen(best.settings.palette_row().begin(),
                                   best.settings.palette_row().begin() +
                                       best.settings.screen_mode().colours);
  if (std::find(starts.begin(), starts.end(), chosen) == starts.end()) starts.push_back(chosen);
  const std::vector<RankedPalette> palettes =
      RankPalettes(working, area, reference, optimised, StepProgress(progress, 0.5, 0.6),
                   search.threads, starts);
  if (palettes.empty() && progress) return {};
  ConversionSettings settings = optimised;
  if (!palettes.empty()) UsePalette(settings, palettes.front().colours);
  auto refined = RemapWorking(working, area, settings, StepProgress(progress, 0.6, 1.0),
                              &reference, search.threads);
  if (refined) {
    const double score = reference.ScoreOf(*refined);
    if (score < best.score) best = {settings, std::move(refined), score};
  }
  if (!best.screen) best.screen = RemapWorking(working, area, best.settings);
  return best;
}

}  // namespace zarbex
