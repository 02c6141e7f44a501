// The optimising method. Error diffusion decides each pixel once; the refiner then changes and
// swaps pixels while that brings the screen as seen nearer. Starting from the better of two
// diffusions leaves it less to do and a better place to settle than starting from the nearest
// colours.
#include "convert/search/optimised_remap.h"

#include <optional>

#include "convert/dither/remap_engine.h"
#include "convert/search/refine_screen.h"

namespace zarbex {
namespace {

// Where each search ends on the progress: the second takes about half as long as the first.
// A third and fourth would find a little more still (well under 1%) for another half.
constexpr double kRoundEnds[] = {0.7, 1.0};

}  // namespace

double StartOptimised(RasterImage& image, std::span<const Colour> slots, int strength,
                      const QualityReference& reference, const PixelRect& area) {
  std::unique_ptr<RasterImage> best;
  double best_score = 0;
  const auto options_of = [&area](const OptimisedStart& start) {
    RemapOptions options(start.scan, ColourDistance(start.match));
    options.area = area;
    return options;
  };
  // Diffusions need no mode: only the optimising row itself does.
  for (const OptimisedStart& start : kOptimisedStarts) {
    auto candidate = CloneImage(image);
    if (!candidate ||
        !RemapWithSlots(*candidate, 0, slots, *FindDitherMethod(start.method),
                        start.strength(strength), options_of(start))) {
      break;
    }
    const double score = reference.ScoreOf(*candidate);
    if (!best || score < best_score) {
      best = std::move(candidate);
      best_score = score;
    }
  }
  if (best) {
    std::copy(best->pixels(), best->pixels() + best->pixel_count(), image.pixels());
    return best_score;
  }
  // No room for a copy: the first diffusion, made in place.
  const OptimisedStart& first = kOptimisedStarts[0];
  if (!RemapWithSlots(image, 0, slots, *FindDitherMethod(first.method), first.strength(strength),
                      options_of(first))) {
    return -1;
  }
  return reference.ScoreOf(image);
}

bool RemapOptimised(RasterImage& image, int mode, std::span<const Colour> slots, int strength,
                    const RemapOptions& options) {
  const auto target = CloneImage(image);
  std::optional<QualityReference> own;
  const QualityReference* reference = options.reference;
  if (reference == nullptr) {
    reference = &own.emplace(target ? *target : image, options.viewing_distance);
  }
  if (StartOptimised(image, slots, strength, *reference, options.area) < 0) return false;
  // Stopped while it started: the start is the nearest screen so far.
  if (!target || (options.progress && !options.progress(0))) return true;
  // The search measures the eye's response at the screen it starts from; another search,
  // measuring at the first one's result, finds a little more (about 1%) in about half the time.
  double from = 0;
  for (const double to : kRoundEnds) {
    RefineProgress progress;
    progress.threads = options.threads;
    if (options.progress) {
      progress.report = [&options, from, to](double fraction) {
        return options.progress(from + (to - from) * fraction);
      };
    }
    const RefineOutcome outcome =
        RefineScreen(*target, image, slots, mode, progress, options.area, reference->model());
    if (!outcome.refined || outcome.stopped || outcome.changes == 0) break;
    from = to;
  }
  return true;
}

}  // namespace zarbex
