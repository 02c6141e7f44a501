// sRGB transfer, and OKLab from linear light (Ottosson's published matrices) with its slopes.
#include "imaging/colour_space.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace zarbex {
namespace {

// Linear light to cone responses, and cube-rooted cone responses to OKLab.
constexpr float kToCones[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                  {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                  {0.0883024619f, 0.2817188376f, 0.6299787005f}};
constexpr float kToLab[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                                {1.9779984951f, -2.4285922050f, 0.4505937099f},
                                {0.0259040371f, 0.7827717662f, -0.8086757660f}};

std::array<float, 3> ConesOf(const LinearRgb& c) {
  std::array<float, 3> cones;
  for (int i = 0; i < 3; ++i) {
    cones[i] = kToCones[i][0] * c.r + kToCones[i][1] * c.g + kToCones[i][2] * c.b;
  }
  return cones;
}

double SrgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The cube root by a first guess from the float's bits (dividing its exponent by three) and two
// Newton steps; signed, as a cone response a blur carried just below zero may be.
inline float QuickCubeRoot(float x) {
  const float a = std::fabs(x);
  float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) / 3 + 0x2a5137a0u);
  y = (2.0f / 3.0f) * y + (1.0f / 3.0f) * a / (y * y);
  y = (2.0f / 3.0f) * y + (1.0f / 3.0f) * a / (y * y);
  y = a > 1e-30f ? y : 0.0f;
  return std::copysign(y, x);
}

}  // namespace

void ToOkLabPlanes(const float* r, const float* g, const float* b, int n, OkLabPlanes& out) {
  out.l.resize(n), out.a.resize(n), out.b.resize(n);
  float* l = out.l.data();
  float* a = out.a.data();
  float* bb = out.b.data();
  for (int i = 0; i < n; ++i) {
    float root[3];
    for (int k = 0; k < 3; ++k) {
      root[k] = QuickCubeRoot(kToCones[k][0] * r[i] + kToCones[k][1] * g[i] + kToCones[k][2] * b[i]);
    }
    l[i] = kToLab[0][0] * root[0] + kToLab[0][1] * root[1] + kToLab[0][2] * root[2];
    a[i] = kToLab[1][0] * root[0] + kToLab[1][1] * root[1] + kToLab[1][2] * root[2];
    bb[i] = kToLab[2][0] * root[0] + kToLab[2][1] * root[1] + kToLab[2][2] * root[2];
  }
}

const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = static_cast<float>(SrgbToLinear(v / 255.0));
    return t;
  }();
  return table;
}

int EncodedOf(float linear) {
  const double clamped = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  return static_cast<int>(std::lround(LinearToSrgb(clamped) * 255.0));
}

OkLab ToOkLab(const LinearRgb& c) {
  // The library's cube root, to the last bit: perceptual matching picks a slot by this, and a
  // near tie decided otherwise would change a saved screen from what it was.
  const std::array<float, 3> cones = ConesOf(c);
  float root[3];
  for (int i = 0; i < 3; ++i) root[i] = std::cbrt(cones[i]);
  float lab[3];
  for (int i = 0; i < 3; ++i) {
    lab[i] = kToLab[i][0] * root[0] + kToLab[i][1] * root[1] + kToLab[i][2] * root[2];
  }
  return {lab[0], lab[1], lab[2]};
}

std::array<OkLab, 3> OkLabSlopes(const LinearRgb& c, float cone_floor) {
  const std::array<float, 3> cones = ConesOf(c);
  // d cbrt(x) / dx = 1 / (3 x^(2/3)).
  float root_slope[3];
  for (int i = 0; i < 3; ++i) {
    const float x = std::max(cones[i], cone_floor);
    const float root = std::cbrt(x);
    root_slope[i] = 1.0f / (3.0f * root * root);
  }
  std::array<OkLab, 3> slopes;
  for (int k = 0; k < 3; ++k) {
    float lab[3];
    for (int i = 0; i < 3; ++i) {
      lab[i] = 0;
      for (int j = 0; j < 3; ++j) lab[i] += kToLab[i][j] * root_slope[j] * kToCones[j][k];
    }
    slopes[k] = {lab[0], lab[1], lab[2]};
  }
  return slopes;
}

}  // namespace zarbex
