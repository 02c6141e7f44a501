// The dither methods: their codes, and the table that says what each one is. A method is one
// row: an error-diffusion kernel (taps with integer weights over a divisor, and how each share is
// rounded) or a threshold map for ordered dithering. The remap, the window's list and the command
// line's --dither names all come from this table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "convert/dither/threshold_maps.h"

namespace zarbex {

// The method code passed to RemapImage. Codes 1 to 11 keep their old meanings (2, 3, 4, 6, 8, 9
// and 10 are accepted and copy the picture; 1 is refused); later methods start at 16, leaving 12
// to 15 refused.
enum DitherMethod : int {
  kDitherNone = 0,
  kDitherFloydSteinberg = 5,
  kDitherSimple = 7,
  kDitherSierra24A = 11,
  kDitherAtkinson = 16,
  kDitherJarvisJudiceNinke = 17,
  kDitherStucki = 18,
  kDitherBurkes = 19,
  kDitherSierra3 = 20,
  kDitherSierra2 = 21,
  kDitherBayer2 = 32,
  kDitherBayer4 = 33,
  kDitherBayer8 = 34,
  kDitherBlueNoise = 35,
  kDitherOptimised = 48,
};

enum class MethodKind {
  kNearest,    // each pixel to its nearest palette colour, nothing passed on
  kDiffusion,  // the error of each pixel spread to pixels not yet done
  kOrdered,    // a threshold from a map added to each pixel before the nearest colour is taken
  kOptimise,   // the best of a few diffusions, then searched for the screen that looks nearest
};

// One neighbour of the pixel in hand, dx to the right and dy rows down, in scan order: on a row
// scanned right to left dx is mirrored. Taps on the pixel's own row reach only forward (dx > 0);
// those on the next two rows reach either way.
struct KernelTap {
  int dx;
  int dy;
  int weight;
};

enum class ShareRounding {
  kFloor,    // floor(weight * e / divisor): an arithmetic shift when the divisor is a power of 2
  kNearest,  // weight * e / divisor rounded to the nearest integer, halves away from zero
};

struct DiffusionKernel {
  std::span<const KernelTap> taps;  // in the order the shares are added
  int divisor = 1;
  ShareRounding rounding = ShareRounding::kFloor;
};

inline constexpr int kMaxKernelReach = 2;  // the furthest any tap reaches sideways or down

struct DitherMethodEntry {
  const char* label;  // as shown in the window's method list
  const char* name;   // as given on the command line
  int code;
  MethodKind kind;
  DiffusionKernel kernel;  // for kDiffusion
  ThresholdMap map;        // for kOrdered
};

// The kernels. The first three are the original methods' and keep their arithmetic: each
// share floored on its own. The later ones round each share to nearest, so that wide kernels do
// not lose half a level per tap towards black.
inline constexpr KernelTap kSimpleTaps[] = {{1, 0, 1}, {0, 1, 1}};
inline constexpr KernelTap kFloydSteinbergTaps[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
inline constexpr KernelTap kSierra24ATaps[] = {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}};
inline constexpr KernelTap kAtkinsonTaps[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1},
                                               {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};
inline constexpr KernelTap kJarvisJudiceNinkeTaps[] = {
    {1, 0, 7},  {2, 0, 5},  {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5},
    {2, 1, 3},  {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5},  {1, 2, 3}, {2, 2, 1}};
inline constexpr KernelTap kStuckiTaps[] = {
    {1, 0, 8},  {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
    {2, 1, 2},  {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2}, {2, 2, 1}};
inline constexpr KernelTap kBurkesTaps[] = {{1, 0, 8},  {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4},
                                             {0, 1, 8},  {1, 1, 4}, {2, 1, 2}};
inline constexpr KernelTap kSierra3Taps[] = {{1, 0, 5},  {2, 0, 3},  {-2, 1, 2}, {-1, 1, 4},
                                              {0, 1, 5},  {1, 1, 4},  {2, 1, 2},  {-1, 2, 2},
                                              {0, 2, 3},  {1, 2, 2}};
inline constexpr KernelTap kSierra2Taps[] = {{1, 0, 4},  {2, 0, 3},  {-2, 1, 1}, {-1, 1, 2},
                                              {0, 1, 3},  {1, 1, 2},  {2, 1, 1}};

inline constexpr DiffusionKernel kSimpleKernel{kSimpleTaps, 4};
inline constexpr DiffusionKernel kFloydSteinbergKernel{kFloydSteinbergTaps, 16};
inline constexpr DiffusionKernel kSierra24AKernel{kSierra24ATaps, 4};

constexpr DitherMethodEntry Nearest(const char* label, const char* name, int code) {
  return {label, name, code, MethodKind::kNearest, {}, {}};
}
constexpr DitherMethodEntry Diffusion(const char* label, const char* name, int code,
                                      DiffusionKernel kernel) {
  return {label, name, code, MethodKind::kDiffusion, kernel, {}};
}
constexpr DitherMethodEntry Ordered(const char* label, const char* name, int code,
                                    ThresholdMap map) {
  return {label, name, code, MethodKind::kOrdered, {}, map};
}
constexpr DitherMethodEntry Optimise(const char* label, const char* name, int code) {
  return {label, name, code, MethodKind::kOptimise, {}, {}};
}

// The listed methods, in list order: the original four first.
inline constexpr std::array<DitherMethodEntry, 15> MethodTable = {{
    Nearest("None", "none", kDitherNone),
    Diffusion("Simple", "simple", kDitherSimple, kSimpleKernel),
    Diffusion("Floyd-Steinberg", "floyd-steinberg", kDitherFloydSteinberg,
              kFloydSteinbergKernel),
    Diffusion("Sierra 2 4A", "sierra-2-4a", kDitherSierra24A, kSierra24AKernel),
    Diffusion("Atkinson", "atkinson", kDitherAtkinson,
              {kAtkinsonTaps, 8, ShareRounding::kNearest}),
    Diffusion("Jarvis-Judice-Ninke", "jarvis-judice-ninke", kDitherJarvisJudiceNinke,
              {kJarvisJudiceNinkeTaps, 48, ShareRounding::kNearest}),
    Diffusion("Stucki", "stucki", kDitherStucki, {kStuckiTaps, 42, ShareRounding::kNearest}),
    Diffusion("Burkes", "burkes", kDitherBurkes, {kBurkesTaps, 32, ShareRounding::kNearest}),
    Diffusion("Sierra", "sierra", kDitherSierra3, {kSierra3Taps, 32, ShareRounding::kNearest}),
    Diffusion("Two-row Sierra", "two-row-sierra", kDitherSierra2,
              {kSierra2Taps, 16, ShareRounding::kNearest}),
    Ordered("Bayer 2x2", "bayer-2", kDitherBayer2, kBayer2Map),
    Ordered("Bayer 4x4", "bayer-4", kDitherBayer4, kBayer4Map),
    Ordered("Bayer 8x8", "bayer-8", kDitherBayer8, kBayer8Map),
    Ordered("Blue noise", "blue-noise", kDitherBlueNoise, kBlueNoiseMap),
    Optimise("Optimised (slow)", "optimised", kDitherOptimised),
}};

// The listed method with that code, or none.
constexpr const DitherMethodEntry* FindDitherMethod(int code) {
  for (const DitherMethodEntry& method : MethodTable) {
    if (method.code == code) return &method;
  }
  return nullptr;
}

// Codes RemapImage accepts that leave every pixel as it is.
constexpr bool IsCopyingMethod(int method) {
  return method >= 2 && method <= 10 && FindDitherMethod(method) == nullptr;
}

// The share a tap of that weight passes on for the error term e.
constexpr int ShareOf(int weight, int e, const DiffusionKernel& kernel) {
  const int product = weight * e;
  const int d = kernel.divisor;
  if (kernel.rounding == ShareRounding::kFloor) {
    return product >= 0 ? product / d : -((-product + d - 1) / d);
  }
  return product >= 0 ? (2 * product + d) / (2 * d) : -((-2 * product + d) / (2 * d));
}

}  // namespace zarbex
