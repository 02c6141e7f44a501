// Mode 7: the row search over a whole screen, on one thread and on two, from near and far, and
// the renderer.
#include <benchmark/benchmark.h>

#include "convert/machine/teletext_render.h"
#include "convert/search/teletext_search.h"
#include "picture_set.h"

namespace zarbex {
namespace {

std::unique_ptr<RasterImage> BenchPicture() {
  std::vector<NamedPicture> set = MakePictureSet();
  return ScaledCopy(*set.front().picture, kTeletextGridWidth, kTeletextGridHeight, Smooth);
}

void BM_TeletextScreenSearch(benchmark::State& state) {
  const auto picture = BenchPicture();
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(SearchTeletextScreen(*picture, {}, threads));
  }
}
BENCHMARK(BM_TeletextScreenSearch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// On one thread from the viewing distance in tenths of picture heights: the nearest, the
// default and the farthest, the eye's blur from narrowest to widest.
void BM_TeletextScreenSearchAtDistance(benchmark::State& state) {
  const auto picture = BenchPicture();
  const ViewingModel eye(static_cast<double>(state.range(0)) / 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(SearchTeletextScreen(*picture, {}, 1, {}, eye));
  }
}
BENCHMARK(BM_TeletextScreenSearchAtDistance)
    ->Arg(15)
    ->Arg(35)
    ->Arg(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const TeletextOptions kNoHold = [] {
  TeletextOptions options;
  options.hold = false;
  return options;
}();

void BM_TeletextScreenSearchNoHold(benchmark::State& state) {
  const auto picture = BenchPicture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SearchTeletextScreen(*picture, kNoHold, 2));
  }
}
BENCHMARK(BM_TeletextScreenSearchNoHold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TeletextRender(benchmark::State& state) {
  const auto picture = BenchPicture();
  const std::vector<std::uint8_t> memory = *SearchTeletextScreen(*picture, {}, 2);
  for (auto _ : state) benchmark::DoNotOptimize(RenderTeletext(memory));
}
BENCHMARK(BM_TeletextRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarbex
