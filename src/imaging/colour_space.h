// Linear light and OKLab: where colours are mixed as light mixes and compared as the eye sees
// them. Stored Colours are sRGB-encoded 8-bit channels.
#pragma once

#include <array>
#include <vector>

#include "imaging/colour.h"

namespace zarbex {

// Red, green and blue in linear light, 0 to 1 for colours in range.
struct LinearRgb {
  float r, g, b;
};

// OKLab: lightness l (0 black to 1 white) and the opponent axes a (green-red) and b
// (blue-yellow); Euclidean distances in it follow perceived differences closely.
struct OkLab {
  float l, a, b;
};

// The linear light of each 8-bit sRGB channel value.
const std::array<float, 256>& LinearTable();

inline float LinearOf(int channel) { return LinearTable()[channel]; }
inline LinearRgb ToLinear(Colour c) {
  return {LinearOf(RedOf(c)), LinearOf(GreenOf(c)), LinearOf(BlueOf(c))};
}

// The nearest 8-bit sRGB value to a linear value; values outside 0..1 are clamped.
int EncodedOf(float linear);

OkLab ToOkLab(const LinearRgb& c);
inline OkLab ToOkLab(Colour c) { return ToOkLab(ToLinear(c)); }

// OKLab of n colours given as planes of linear red, green and blue, with a cube root good to a
// few parts in a million rather than to the last bit: many times faster, for the searches that
// convert whole screens thousands of times. The same input always gives the same output.
struct OkLabPlanes {
  std::vector<float> l, a, b;
};
void ToOkLabPlanes(const float* r, const float* g, const float* b, int n, OkLabPlanes& out);

// How OKLab moves per unit of each linear channel at c: column k is the change of (l, a, b)
// for a unit step of channel k (red, green, blue). The cone responses are held at least at
// cone_floor, where the cube root would otherwise grow without bound towards black.
std::array<OkLab, 3> OkLabSlopes(const LinearRgb& c, float cone_floor);

inline float SquaredDistance(const OkLab& x, const OkLab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

}  // namespace zarbex
