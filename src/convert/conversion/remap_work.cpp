// The slow end of the conversion, the same whether the window or the command line runs it.
#include "convert/conversion/remap_work.h"

#include <cmath>
#include <functional>
#include <optional>

#include "convert/conversion/pipeline.h"
#include "convert/conversion/work_token.h"
#include "convert/search/best_palette.h"
#include "convert/search/best_settings.h"
#include "convert/search/remap_stage.h"

namespace zarbex {
namespace {

// With the optimising method the palette search is the quick part; its refinement follows.
constexpr double kOptimisedSearchShare = 0.3;

void Run(const RemapWork& work, WorkToken& token, RemapResult& result) {
  ConversionSettings& settings = result.settings;
  // Mode 7 has no palette and no methods to choose: its own search chooses its codes.
  const Search search =
      settings.screen_mode().kind == ScreenKind::kBitmap ? work.search : Search::kNone;
  const bool searching = search != Search::kNone;
  std::optional<QualityReference> reference;
  if (work.picture && (searching || work.score || settings.optimising())) {
    reference = ScoreReference(*work.picture, settings);
  }
  if (searching && !reference) {
    ReportError("Unable to perform image operations in " + work.routine + "().");
    return;
  }
  if (search == Search::kBestSettings || search == Search::kBestSettingsAndStrength) {
    BestSettings best = FindBestSettings(
        *work.working, work.area, *reference, settings,
        {.choose_strength = search == Search::kBestSettingsAndStrength,
         .threads = work.threads,
         .progress = token.Part(0, 1)});
    if (!best.screen && token.cancelled()) return;
    settings = best.settings;
    result.remapped = std::move(best.screen);
    result.score = best.score;
  } else {
    double from = 0;
    if (search == Search::kBestPalette) {
      const double share = settings.optimising() ? kOptimisedSearchShare : 1.0;
      const BestPalette best = FindBestPalette(*work.working, work.area, *reference, settings,
                                               token.Part(0, share), work.threads);
      if (!best.found && token.cancelled()) return;  // the palette stays as it was
      if (best.found) UsePalette(settings, best.colours);
      from = share;
    }
    // Only the optimising method and mode 7's search are slow enough to report progress; a
    // stop keeps the optimising method's nearest screen so far, and mode 7's search nothing.
    std::function<bool(double)> progress;
    if (settings.slow() && work.picture) progress = token.Part(from, 1);
    result.remapped = RemapWorking(*work.working, work.area, settings, progress,
                                   reference ? &*reference : nullptr, work.threads);
    if (!result.remapped && token.cancelled()) return;
    if (result.remapped && reference) {
      result.score = ScoreOfResult(*reference, *result.remapped, settings.screen_mode());
    }
  }
  result.done = true;
  if (result.remapped) result.preview = PreviewOf(*result.remapped, settings);
}

}  // namespace

RemapResult RunRemapWork(const RemapWork& work, WorkToken& token) {
  RemapResult result;
  result.settings = work.settings;
  result.score = std::nan("");
  ReportCapture capture;
  if (work.working) Run(work, token, result);
  result.reports = capture.Take();
  return result;
}

}  // namespace zarbex
