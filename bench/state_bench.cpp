// Speed of the refresh that runs on every strength, method or palette change in the window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/null_view.h"
#include "convert/conversion/conversion_state.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

// A 1024 x 768 photo-like picture written as a PNG, opened the way the window opens it.
std::string WriteBenchPicture() {
  auto image = CreateBlankImage(1024, 768);
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const double u = x / 1024.0, v = y / 768.0;
      image->row(y)[x] = MakeColour(static_cast<int>(127.5 + 127.5 * std::sin(7 * u + 3 * v)),
                                    static_cast<int>(255 * v * (1 - 0.4 * u)),
                                    static_cast<int>(127.5 + 127.5 * std::cos(11 * u * v)));
    }
  }
  const auto png = EncodePng(*image);
  const std::string path =
      (std::filesystem::temp_directory_path() / "zarbex_state_bench.png").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return path;
}

void BM_RefreshPreview(benchmark::State& state) {
  const std::string path = WriteBenchPicture();
  NullView view;
  ConversionState conversion(view);
  conversion.SetStrength(100);
  conversion.OpenPicture(path);
  std::remove(path.c_str());
  conversion.SelectMode(static_cast<int>(state.range(0)));
  conversion.SelectMethod(kDitherFloydSteinberg);
  for (auto _ : state) conversion.RefreshPreview();
}
BENCHMARK(BM_RefreshPreview)->ArgName("mode")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// A 12-megapixel photo-like picture, taken straight into the state.
std::unique_ptr<RasterImage> MakeLargePicture() {
  constexpr int kWidth = 4000, kHeight = 3000;
  auto image = CreateBlankImage(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image->row(y)[x] = MakeColour((x * 255 / kWidth + y / 16) & 255, y * 255 / kHeight,
                                    (x / 8 ^ y / 8) & 255);
    }
  }
  return image;
}

// From a moved adjustment slider to the new preview, for a 12-megapixel picture in mode 2:
// only the adjust, remap and preview stages rerun. Argument 1 also normalises (the levels
// measured once, before the loop).
void BM_AdjustmentChange(benchmark::State& state) {
  NullView view;
  ConversionState conversion(view);
  conversion.SetStrength(100);
  conversion.SelectMethod(kDitherFloydSteinberg);
  conversion.TakePicture(MakeLargePicture(), "large");
  const bool normalize = state.range(0) != 0;
  conversion.SetAdjustments({.brightness = 1, .normalize = normalize});
  int brightness = 0;
  for (auto _ : state) {
    brightness = (brightness + 7) % 100;
    conversion.SetAdjustments(
        {.brightness = brightness, .contrast = 10, .saturation = 20, .gamma = 1.2,
         .normalize = normalize});
  }
}
BENCHMARK(BM_AdjustmentChange)->ArgName("normalize")->Arg(0)->Arg(1)->Unit(
    benchmark::kMillisecond);

// For comparison: a change that rescales the same picture (the fit), which is what every
// adjustment would cost if it were applied before the scale.
void BM_FitChange(benchmark::State& state) {
  NullView view;
  ConversionState conversion(view);
  conversion.SetStrength(100);
  conversion.SelectMethod(kDitherFloydSteinberg);
  conversion.TakePicture(MakeLargePicture(), "large");
  bool fit = false;
  for (auto _ : state) {
    fit = !fit;
    conversion.SetFit(fit ? Fit::kFit : Fit::kStretch);
  }
}
BENCHMARK(BM_FitChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarbex
