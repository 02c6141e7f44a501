// Speed of the screen encoder and decoder, the saving of a dump, the slideshow disc and the
// automatic palette.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "convert/dither/auto_palette.h"
#include "convert/files/boot_disc.h"
#include "convert/files/screen_file.h"
#include "convert/files/slideshow_disc.h"
#include "convert/machine/screen_decoder.h"
#include "convert/machine/screen_encoder.h"

namespace zarbex {
namespace {

PaletteTable Defaults() {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  return palette;
}

// A remapped-looking image: every pixel one of the mode's slots.
std::unique_ptr<RasterImage> SlotNoise(int mode, const PaletteTable& palette) {
  const ScreenMode* screen = FindScreenMode(mode);
  auto image = CreateBlankImage(screen->width, screen->height);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) {
    image->pixels()[i] = palette.Get(mode, static_cast<int>(random() % screen->colours));
  }
  return image;
}

void BM_EncodeBBCScreen(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const PaletteTable palette = Defaults();
  const auto image = SlotNoise(mode, palette);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeBBCScreen(*image, mode, palette));
}
BENCHMARK(BM_EncodeBBCScreen)->Arg(0)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// The inverse of the encoder, at the same sizes: a table lookup for each byte.
void BM_DecodeBBCScreen(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const PaletteTable palette = Defaults();
  const auto dump = *EncodeBBCScreen(*SlotNoise(mode, palette), mode, palette);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeBBCScreen(dump, mode, palette));
}
BENCHMARK(BM_DecodeBBCScreen)->Arg(0)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// A full single-sided slideshow: nine 20K screens, laid out and checked against the disc.
void BM_MakeSlideshowDisc(benchmark::State& state) {
  const PaletteTable palette = Defaults();
  SlideshowContents contents;
  const auto dump = *EncodeBBCScreen(*SlotNoise(2, palette), 2, palette);
  for (int k = 0; k < 9; ++k) contents.pictures.push_back({2, dump, PhysicalColoursFor(palette, 2)});
  for (auto _ : state) benchmark::DoNotOptimize(MakeSlideshowDisc(contents));
}
BENCHMARK(BM_MakeSlideshowDisc)->Unit(benchmark::kMicrosecond);

// Both files, each written beside its target, synced and renamed into place.
void BM_WriteBBCScreen(benchmark::State& state) {
  const PaletteTable palette = Defaults();
  const auto image = SlotNoise(2, palette);
  const auto folder = std::filesystem::temp_directory_path() / "zarbex-bench-write";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "screen.scr").string();
  for (auto _ : state) benchmark::DoNotOptimize(WriteBBCScreen(*image, 2, palette, path));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteBBCScreen)->Unit(benchmark::kMicrosecond);

// The 320 x 256 source view, by either method.
void BM_AutoPalette(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  PaletteTable palette = Defaults();
  auto image = CreateBlankImage(320, 256);
  std::mt19937 random(11);
  for (std::size_t i = 0; i < image->pixel_count(); ++i) image->pixels()[i] = random() & 0xFFFFFF;
  for (auto _ : state) {
    ResetPalette(palette, 2);
    AutoPalette(*image, 1, method, palette);
    benchmark::DoNotOptimize(palette.Get(1, 0));
  }
}
BENCHMARK(BM_AutoPalette)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarbex
