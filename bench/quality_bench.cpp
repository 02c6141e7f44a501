// Speed of the quality score and of the screen search, on a landscape photo made in code.
#include <benchmark/benchmark.h>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/search/quality_score.h"
#include "convert/search/refine_screen.h"
#include "convert/search/remap_stage.h"
#include "picture_set.h"

namespace zarbex {
namespace {

// The landscape of the picture set, at the size asked for.
std::unique_ptr<RasterImage> Photo(int width, int height) {
  return ScaledCopy(*MakePictureSet()[0].picture, width, height, Smooth);
}

std::unique_ptr<RasterImage> DiffusedScreen(const RasterImage& picture, int mode) {
  const PaletteTable palette = DefaultPaletteTable();
  const auto working = ScaledCopy(picture, FindScreenMode(mode)->width, 256, Smooth);
  return RemapImage(*working, mode, kDitherFloydSteinberg, 100, palette);
}

// One result scored against a reference made once, as a palette search scores many.
void BM_ScoreOf(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const auto picture = Photo(640, 512);
  const QualityReference reference(*picture);
  const auto screen = DiffusedScreen(*picture, mode);
  for (auto _ : state) benchmark::DoNotOptimize(reference.ScoreOf(*screen));
}
BENCHMARK(BM_ScoreOf)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reference, from a picture of a camera's size.
void BM_QualityReference(benchmark::State& state) {
  const auto picture = Photo(2000, 1500);
  for (auto _ : state) {
    const QualityReference reference(*picture);
    benchmark::DoNotOptimize(&reference);
  }
}
BENCHMARK(BM_QualityReference)->Unit(benchmark::kMillisecond);

// The search from Floyd-Steinberg until no change helps, on every core.
void BM_RefineScreen(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const auto picture = Photo(640, 512);
  const auto start = DiffusedScreen(*picture, mode);
  const PaletteTable palette = DefaultPaletteTable();
  const std::span<const Colour> slots(palette.RowOf(mode).data(), FindScreenMode(mode)->colours);
  RefineOutcome outcome;
  for (auto _ : state) {
    const auto screen = CloneImage(*start);
    outcome = RefineScreen(*picture, *screen, slots, mode);
    benchmark::DoNotOptimize(screen.get());
  }
  state.counters["passes"] = outcome.passes;
  state.counters["changes"] = static_cast<double>(outcome.changes);
}
BENCHMARK(BM_RefineScreen)->ArgName("mode")->Arg(2)->Arg(0)->Arg(1)->Arg(5)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace zarbex
