// Speed of the remap and of the scalers on picture-sized inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <string>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_engine.h"
#include "convert/dither/remap_image.h"
#include "convert/search/remap_stage.h"
#include "imaging/raster_image.h"

namespace zarbex {
namespace {

// Smooth gradients with some texture, so the dither has real errors to spread.
std::unique_ptr<RasterImage> PhotoLike(int width, int height) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const int r = static_cast<int>(127.5 + 127.5 * std::sin(6.0 * u + 2.0 * v));
      const int g = static_cast<int>(255.0 * v * (1.0 - 0.3 * u));
      const int b = static_cast<int>(127.5 + 127.5 * std::cos(9.0 * u * v + 1.0)) ^ ((x * y) & 7);
      image->row(y)[x] = MakeColour(r, g, b & 255);
    }
  }
  return image;
}

// The time per item for items handled each iteration: the library divides by the iterations
// and the measured seconds and then inverts, giving seconds per item, printed as e.g. "7.9ns".
benchmark::Counter TimePer(std::size_t items) {
  return benchmark::Counter(static_cast<double>(items),
                            benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
}

void BM_RemapImage(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  PaletteTable palette;
  ResetPalette(palette, 0);
  auto image = PhotoLike(640, 256);
  for (auto _ : state) {
    auto result = RemapImage(*image, 0, method, 100, palette);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["ns_per_pixel"] = TimePer(image->pixel_count());
}
BENCHMARK(BM_RemapImage)->ArgName("method")->Arg(kDitherNone)->Arg(kDitherSimple)
    ->Arg(kDitherFloydSteinberg)->Arg(kDitherSierra24A)->Unit(benchmark::kMicrosecond);

void BM_RemapImageMode2(benchmark::State& state) {
  PaletteTable palette;
  ResetPalette(palette, 2);
  auto image = PhotoLike(160, 256);
  for (auto _ : state) {
    auto result = RemapImage(*image, 2, kDitherFloydSteinberg, 100, palette);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["ns_per_pixel"] = TimePer(image->pixel_count());
}
BENCHMARK(BM_RemapImageMode2)->Unit(benchmark::kMicrosecond);

// Every method of the table through RemapImage in mode 0 and mode 2, classic and perceptual,
// and the general loop alone where the fast path would otherwise serve.
void BM_RemapMethod(benchmark::State& state) {
  const DitherMethodEntry& method = MethodTable[state.range(0)];
  const int mode = static_cast<int>(state.range(1));
  const RemapOptions options{state.range(2) ? ScanOrder::kSerpentine : ScanOrder::kLeftToRight,
                             ColourDistance(state.range(3) ? ColourMatch::kPerceptual
                                                           : ColourMatch::kClassic)};
  const bool general_only = state.range(4) != 0;
  const PaletteTable palette = DefaultPaletteTable();
  const ScreenMode& screen = *FindScreenMode(mode);
  const std::span<const Colour> slots(palette.RowOf(mode).data(),
                                      static_cast<std::size_t>(screen.colours));
  auto image = PhotoLike(screen.width, 256);
  for (auto _ : state) {
    if (general_only) {
      auto copy = CloneImage(*image);
      RemapGeneral(*copy, slots, method, 100, options);
      benchmark::DoNotOptimize(copy.get());
    } else {
      auto result = RemapImage(*image, mode, method.code, 100, palette, options);
      benchmark::DoNotOptimize(result.get());
    }
  }
  state.SetLabel(std::string(method.name) + (options.scan == ScanOrder::kSerpentine ? " serpentine" : "") +
                 (state.range(3) ? " perceptual" : "") + (general_only ? " general loop" : ""));
  state.counters["ns_per_pixel"] = TimePer(image->pixel_count());
}
void MethodArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"method", "mode", "serpentine", "perceptual", "general"});
  for (int m = 0; m < static_cast<int>(MethodTable.size()); ++m) {
    for (int mode : {0, 2}) b->Args({m, mode, 0, 0, 0});
  }
  for (int m = 0; m < 4; ++m) b->Args({m, 0, 0, 0, 1});  // the general loop on the fast path's methods
  for (int m : {2, 5}) {                                  // Floyd-Steinberg and the 12-tap kernel
    b->Args({m, 0, 1, 0, 0});
    b->Args({m, 0, 0, 1, 0});
    b->Args({m, 2, 0, 1, 0});
  }
}
BENCHMARK(BM_RemapMethod)->Apply(MethodArguments)->Unit(benchmark::kMicrosecond);

void BM_ScaleImage(benchmark::State& state) {
  const int from_w = static_cast<int>(state.range(0)), from_h = static_cast<int>(state.range(1));
  const int to_w = static_cast<int>(state.range(2)), mode = static_cast<int>(state.range(3));
  auto source = PhotoLike(from_w, from_h);
  for (auto _ : state) {
    auto result = ScaledCopy(*source, to_w, 256, mode);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["ns_per_source_pixel"] = TimePer(source->pixel_count());
}
BENCHMARK(BM_ScaleImage)
    ->ArgNames({"from_w", "from_h", "to_w", "raw"})
    ->Args({4000, 3000, 320, Smooth})
    ->Args({4000, 3000, 640, Smooth})
    ->Args({160, 256, 320, Raw})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarbex
