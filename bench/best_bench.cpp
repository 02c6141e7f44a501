// Speed of the searches by the score: the best palette, the optimising method and --best's
// search, on the picture set's landscape at each mode's grid.
#include <benchmark/benchmark.h>

#include "convert/conversion/pipeline.h"
#include "convert/search/best_palette.h"
#include "convert/search/best_settings.h"
#include "convert/search/remap_stage.h"
#include "picture_set.h"

namespace zarbex {
namespace {

struct Prepared {
  ConversionSettings settings;
  std::unique_ptr<RasterImage> picture;
  std::unique_ptr<RasterImage> working;
  PixelRect area;
};

Prepared Prepare(int mode, int method) {
  Prepared prepared;
  prepared.settings.mode = mode;
  prepared.settings.method = method;
  prepared.settings.strength = 100;
  prepared.picture = std::move(MakePictureSet()[0].picture);
  ScaledPicture scaled = ScalePicture(*prepared.picture, prepared.settings, false);
  prepared.working = std::move(scaled.working);
  prepared.area = scaled.working_area;
  return prepared;
}

// Every palette of the mode's size, scored against a reference made once (its making is
// counted: the window and the command line make it for each search).
void BM_BestPalette(benchmark::State& state) {
  const Prepared p = Prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    const BestPalette best =
        FindBestPalette(*p.working, p.area, *ScoreReference(*p.picture, p.settings), p.settings);
    benchmark::DoNotOptimize(best.score);
  }
}
BENCHMARK(BM_BestPalette)
    ->ArgNames({"mode", "method"})
    ->Args({1, kDitherFloydSteinberg})
    ->Args({5, kDitherFloydSteinberg})
    ->Args({0, kDitherFloydSteinberg})
    ->Args({1, kDitherOptimised})  // its starting diffusions only
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The optimising method, start and search, through the remap stage.
void BM_Optimised(benchmark::State& state) {
  const Prepared p = Prepare(static_cast<int>(state.range(0)), kDitherOptimised);
  for (auto _ : state) {
    const auto reference = ScoreReference(*p.picture, p.settings);
    auto screen = RemapWorking(*p.working, p.area, p.settings, {}, &*reference);
    benchmark::DoNotOptimize(screen.get());
  }
}
BENCHMARK(BM_Optimised)->ArgName("mode")->Arg(2)->Arg(0)->Arg(1)->Arg(5)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The whole search of --best.
void BM_BestSettings(benchmark::State& state) {
  const Prepared p = Prepare(static_cast<int>(state.range(0)), kDitherNone);
  for (auto _ : state) {
    const BestSettings best =
        FindBestSettings(*p.working, p.area, *ScoreReference(*p.picture, p.settings), p.settings);
    benchmark::DoNotOptimize(best.score);
  }
}
BENCHMARK(BM_BestSettings)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Arg(8)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace zarbex
