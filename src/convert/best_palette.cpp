// The best palette: an exhaustive search, shared among the processors.
#include "convert/best_palette.h"

#include <bit>

#include "convert/optimised_remap.h"
#include "convert/remap_engine.h"
#include "convert/share_out.h"

namespace zarbex {

std::vector<std::vector<Colour>> CandidatePalettes(int count) {
  std::vector<std::vector<Colour>> candidates;
  const int n = static_cast<int>(FixedColours.size());
  if (count < 1 || count > n) return candidates;
  // Bit sets of the fixed colours in increasing order of their lowest differing index, which
  // is lexicographic order of the chosen indices when read from the top bit down.
  for (int set = (1 << n) - 1; set > 0; --set) {
    if (std::popcount(static_cast<unsigned>(set)) != count) continue;
    std::vector<Colour> colours;
    for (int k = 0; k < n; ++k) {
      if (set & (1 << (n - 1 - k))) colours.push_back(FixedColours[k]);
    }
    candidates.push_back(std::move(colours));
  }
  return candidates;
}

BestPalette FindBestPalette(const RasterImage& working, const QualityReference& reference,
                            const ConversionSettings& settings,
                            const std::function<bool(double fraction)>& progress) {
  const ScreenMode* mode = FindScreenMode(settings.mode);
  const DitherMethodEntry* method = FindDitherMethod(settings.method);
  if (mode == nullptr || method == nullptr) return {};
  const std::vector<std::vector<Colour>> candidates = CandidatePalettes(mode->colours);
  std::vector<double> scores(candidates.size());
  std::vector<char> scored(candidates.size(), 0);  // not vector<bool>: each thread writes its own
  const RemapOptions options = settings.remap_options();
  const bool optimising = method->kind == MethodKind::kOptimise;
  const auto try_candidate = [&](int i) {
    auto result = CloneImage(working);
    if (!result) return;  // no room: this candidate is not tried
    if (optimising) {
      scores[i] = StartOptimised(*result, candidates[i], settings.strength, reference);
    } else {
      RemapWithSlots(*result, settings.mode, candidates[i], *method, settings.strength, options);
      scores[i] = reference.ScoreOf(*result);
    }
    scored[i] = 1;
  };
  if (!ShareOut(static_cast<int>(candidates.size()), ThreadsToUse(), try_candidate, progress)) {
    return {};
  }
  BestPalette best;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (scored[i] && (!best.found || scores[i] < best.score)) {
      best = {true, candidates[i], scores[i]};
    }
  }
  return best;
}

void UsePalette(ConversionSettings& settings, const std::vector<Colour>& colours) {
  for (std::size_t slot = 0; slot < colours.size(); ++slot) {
    settings.palette.Set(settings.mode, static_cast<int>(slot), colours[slot]);
  }
}

}  // namespace zarbex
