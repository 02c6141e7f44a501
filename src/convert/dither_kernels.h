// Dither method codes and their error-diffusion kernels.
#pragma once

#include <array>
#include <span>

namespace zarbex {

// The method code passed to RemapImage.
enum DitherMethod : int {
  kDitherNone = 0,
  kDitherFloydSteinberg = 5,
  kDitherSimple = 7,
  kDitherSierra24A = 11,
};

struct DitherMethodEntry {
  const char* label;  // as shown in the window's method list
  const char* name;   // as given on the command line
  int code;
};

// The listed methods, in list order.
inline constexpr std::array<DitherMethodEntry, 4> MethodTable = {{
    {"None", "none", kDitherNone},
    {"Simple", "simple", kDitherSimple},
    {"Floyd-Steinberg", "floyd-steinberg", kDitherFloydSteinberg},
    {"Sierra 2 4A", "sierra-2-4a", kDitherSierra24A},
}};

// The listed method with that code, or none.
constexpr const DitherMethodEntry* FindDitherMethod(int code) {
  for (const DitherMethodEntry& method : MethodTable) {
    if (method.code == code) return &method;
  }
  return nullptr;
}

// One neighbour of the pixel in hand: it receives (multiplier * error) >> shift, an arithmetic
// shift that floors, when it lies inside the image.
struct KernelTap {
  int dx;
  int dy;
  int multiplier;
  int shift;
};

inline constexpr std::array<KernelTap, 2> kSimpleKernel = {{{1, 0, 1, 2}, {0, 1, 1, 2}}};
inline constexpr std::array<KernelTap, 4> kFloydSteinbergKernel = {
    {{1, 0, 7, 4}, {-1, 1, 3, 4}, {0, 1, 5, 4}, {1, 1, 1, 4}}};
inline constexpr std::array<KernelTap, 3> kSierra24AKernel = {
    {{1, 0, 2, 2}, {-1, 1, 1, 2}, {0, 1, 1, 2}}};

// The kernel of a diffusing method; empty for None and for the codes that copy.
constexpr std::span<const KernelTap> KernelFor(int method) {
  switch (method) {
    case kDitherSimple: return kSimpleKernel;
    case kDitherFloydSteinberg: return kFloydSteinbergKernel;
    case kDitherSierra24A: return kSierra24AKernel;
    default: return {};
  }
}

// Codes RemapImage accepts that leave every pixel as it is.
constexpr bool IsCopyingMethod(int method) {
  return method >= 2 && method <= 10 && method != kDitherFloydSteinberg &&
         method != kDitherSimple;
}

}  // namespace zarbex
