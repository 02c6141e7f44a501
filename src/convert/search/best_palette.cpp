// The best palette: an exhaustive search, shared among the processors.
#include "convert/search/best_palette.h"

#include <algorithm>
#include <bit>

#include "convert/dither/remap_engine.h"
#include "convert/search/optimised_remap.h"
#include "convert/search/remap_stage.h"
#include "convert/search/share_out.h"

namespace zarbex {

// Bit k from the top stands for fixed colour k, so counting the sets down from 255 lists the
// choices in lexicographic order; for count 2, set 192 gives indices 0 and 1 (black, red), then
// 160 gives 0 and 2 (black, green).
std::vector<std::vector<Colour>> CandidatePalettes(int count) {
  std::vector<std::vector<Colour>> candidates;
  const int n = static_cast<int>(FixedColours.size());
  // A count outside 1..8 gives no candidates.
  if (count < 1 || count > n) return candidates;
  // Bit sets of the fixed colours in increasing order of their lowest differing index, which
  // is lexicographic order of the chosen indices when read from the top bit down.
  for (int set = (1 << n) - 1; set > 0; --set) {
    // Only sets with exactly `count` bits are kept: 70 of the 255 when count is 4.
    if (std::popcount(static_cast<unsigned>(set)) != count) continue;
    std::vector<Colour> colours;
    for (int k = 0; k < n; ++k) {
      if (set & (1 << (n - 1 - k))) colours.push_back(FixedColours[k]);
    }
    candidates.push_back(std::move(colours));
  }
  return candidates;
}

BestPalette FindBestPalette(const RasterImage& working, const PixelRect& area,
                            const QualityReference& reference,
                            const ConversionSettings& settings,
                            const std::function<bool(double fraction)>& progress,
                            int threads) {
  const std::vector<RankedPalette> ranked =
      RankPalettes(working, area, reference, settings, progress, threads);
  // An empty ranking means the search was stopped or nothing could be tried, so found stays false.
  if (ranked.empty()) return {};
  return {true, ranked.front().colours, ranked.front().score};
}

std::vector<RankedPalette> RankPalettes(const RasterImage& working, const PixelRect& area,
                                        const QualityReference& reference,
                                        const ConversionSettings& settings,
                                        const std::function<bool(double fraction)>& progress,
                                        int threads,
                                        std::vector<std::vector<Colour>> candidates) {
  const ScreenMode* mode = FindScreenMode(settings.mode);
  if (mode == nullptr || mode->kind != ScreenKind::kBitmap ||
      FindDitherMethod(settings.method) == nullptr) {
    return {};
  }
  // Candidates given by the caller are tried as they are; otherwise every choice of the mode's
  // number of colours is tried.
  if (candidates.empty()) candidates = CandidatePalettes(mode->colours);
  if (!CoversImage(working, area)) {
    // A border keeps its colour wherever it can: the reference shows it in that colour.
    const Colour border = settings.border_colour();
    for (std::vector<Colour>& colours : candidates) {
      const auto at = std::find(colours.begin(), colours.end(), border);
      // The border colour swaps places with whatever holds its slot: with blue as the border
      // colour and slot 0 as the border slot, {black, red, green, blue} becomes {blue, red, green,
      // black}. A candidate without that colour is left unchanged.
      if (at != colours.end()) std::iter_swap(at, colours.begin() + settings.border_slot());
    }
  }
  std::vector<double> scores(candidates.size());
  std::vector<char> scored(candidates.size(), 0);  // not vector<bool>: each thread writes its own
  const auto try_candidate = [&](int i) {
    ConversionSettings candidate = settings;
    UsePalette(candidate, candidates[i]);
    // A candidate whose remap failed stays unscored and is left out of the ranking below.
    scored[i] = ScoredRemap(working, area, candidate, reference, scores[i]) != nullptr;
  };
  // A stop from the progress discards every score, even those already made.
  if (!ShareOut(static_cast<int>(candidates.size()), ThreadsToUse(threads), try_candidate,
                progress)) {
    return {};
  }
  std::vector<RankedPalette> ranked;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (scored[i]) ranked.push_back({std::move(candidates[i]), scores[i]});
  }
  // The lowest score is the best. The stable sort keeps equal scores in candidate order, so the
  // ranking does not depend on how the threads shared the work.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const RankedPalette& a, const RankedPalette& b) { return a.score < b.score; });
  return ranked;
}

void UsePalette(ConversionSettings& settings, const std::vector<Colour>& colours) {
  // Only the given slots are written; slots past them keep their colours.
  for (std::size_t slot = 0; slot < colours.size(); ++slot) {
    settings.palette.Set(settings.mode, static_cast<int>(slot), colours[slot]);
  }
}

std::unique_ptr<RasterImage> ScoredRemap(const RasterImage& working, const PixelRect& area,
                                         const ConversionSettings& settings,
                                         const QualityReference& reference, double& score) {
  auto result = CloneImage(working);
  if (!result) return nullptr;
  // Everything outside the area takes the border colour, so the score also covers the border as
  // the reference shows it.
  FillOutside(*result, area, settings.border_colour());
  const std::span<const Colour> slots(settings.palette_row().data(),
                                      static_cast<std::size_t>(settings.screen_mode().colours));
  const DitherMethodEntry& method = *FindDitherMethod(settings.method);
  if (method.kind == MethodKind::kOptimise) {
    // The optimising method only makes its start here; a negative score means the start could not
    // be made.
    score = StartOptimised(*result, slots, settings.strength, reference, area);
    if (score < 0) return nullptr;
    return result;
  }
  RemapOptions options = settings.remap_options();
  // The area goes with the options, so the remap works on the area alone and any diffusion starts
  // at its corner.
  options.area = area;
  if (!RemapWithSlots(*result, settings.mode, slots, method, settings.strength, options)) {
    return nullptr;
  }
  score = reference.ScoreOf(*result);
  return result;
}

}  // namespace zarbex
