// A picture set made in code for measuring how results look: a landscape photo, a face, a
// colour gradient, a logo and a low-contrast foggy scene, with the texture of photographs from
// smooth value noise. The same pixels on every machine.
#include "picture_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "imaging/load_picture.h"

namespace zarbex {
namespace {

constexpr int kWidth = 480, kHeight = 384;

struct Rgb {
  double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scaled(const Rgb& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

Colour ToColour(const Rgb& c) {
  const auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return MakeColour(channel(c.r), channel(c.g), channel(c.b));
}

// A hash of a lattice point, 0 to 1.
double Lattice(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth value noise summed over octaves, about 0 to 1.
double Noise(double x, double y, int seed, int octaves = 4) {
  double total = 0, amplitude = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Lattice(xi, yi, seed + o) * (1 - sx) + Lattice(xi + 1, yi, seed + o) * sx;
    const double bottom =
        Lattice(xi, yi + 1, seed + o) * (1 - sx) + Lattice(xi + 1, yi + 1, seed + o) * sx;
    total += amplitude * (top * (1 - sy) + bottom * sy);
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
  }
  return total / norm;
}

template <typename Recipe>
std::unique_ptr<RasterImage> Make(const Recipe& recipe) {
  auto image = CreateBlankImage(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image->row(y)[x] = ToColour(recipe(static_cast<double>(x) / kWidth, static_cast<double>(y) / kHeight));
    }
  }
  return image;
}

// Sky, sun, wooded hills and a lake that mirrors them, with grain.
Rgb Landscape(double u, double v) {
  const double hill = 0.55 + 0.08 * std::sin(7 * u) + 0.05 * Noise(u * 6, 0.5, 3, 3);
  const double shore = 0.72;
  Rgb c;
  if (v < hill) {
    c = Mix({90, 140, 220}, {235, 200, 170}, v / hill);
    const double sun = std::hypot(u - 0.72, v - 0.3);
    c = Mix(c, {255, 245, 200}, 1.2 - sun * 10);
    c = Mix(c, {250, 250, 250}, (Noise(u * 5, v * 12, 9) - 0.55) * 2.5);  // clouds
  } else if (v < shore) {
    const double n = Noise(u * 40, v * 40, 5);
    c = Mix({30, 70, 25}, {110, 140, 50}, n + (v - hill) * 2);
  } else {
    const double mirrored = 2 * shore - v;
    c = Scaled(Landscape(u + 0.01 * std::sin(v * 200), std::max(0.0, mirrored)), 0.7);
    c = Mix(c, {40, 70, 110}, 0.35);
  }
  const double grain = (Lattice(static_cast<int>(u * kWidth), static_cast<int>(v * kHeight), 77) - 0.5) * 10;
  return {c.r + grain, c.g + grain, c.b + grain};
}

// A face lit from the left: skin with shading, hair, eyes, brows and lips before a soft wall.
Rgb Face(double u, double v) {
  const double x = (u - 0.5) / 0.22, y = (v - 0.52) / 0.34;
  const double r = x * x + y * y;
  Rgb c = Mix({70, 90, 120}, {160, 170, 185}, u * 0.8 + Noise(u * 3, v * 3, 2) * 0.4);  // wall
  if (std::hypot((u - 0.5) / 0.27, (v - 0.42) / 0.38) < 1 && (r >= 1 || y < -0.55)) {
    c = Mix({50, 30, 20}, {120, 80, 45}, Noise(u * 60, v * 8, 4));  // hair
  }
  if (r < 1 && y >= -0.55) {
    const double light = 0.55 + 0.45 * (0.6 * -x + 0.4 * -y + 0.8) / 1.6 - 0.25 * r * r;
    c = Scaled({235, 180, 150}, std::clamp(light, 0.3, 1.1));
    for (const double side : {-1.0, 1.0}) {
      const double ex = (x - 0.38 * side) / 0.18, ey = (y + 0.15) / 0.08;
      if (ex * ex + ey * ey < 1) {
        c = ex * ex + ey * ey < 0.3 ? Rgb{40, 70, 90} : Rgb{240, 240, 235};
        if (ex * ex + ey * ey < 0.06) c = {10, 10, 10};
      }
      const double bx = (x - 0.38 * side) / 0.22, by = (y + 0.33) / 0.04;
      if (bx * bx + by * by < 1) c = {70, 45, 30};
    }
    const double lx = x / 0.32, ly = (y - 0.5) / 0.07;
    if (lx * lx + ly * ly < 1) c = Mix({190, 70, 80}, {140, 40, 55}, ly + 0.5);
    if (std::abs(x + 0.05) < 0.06 && y > -0.1 && y < 0.3) c = Scaled(c, 0.85);  // nose shadow
  }
  return c;
}

// Every hue across, from dark at the top through full colour to white at the bottom.
Rgb Gradient(double u, double v) {
  const double h = u * 6;
  const double f = h - std::floor(h);
  Rgb hue;
  switch (static_cast<int>(h) % 6) {
    case 0: hue = {255, 255 * f, 0}; break;
    case 1: hue = {255 * (1 - f), 255, 0}; break;
    case 2: hue = {0, 255, 255 * f}; break;
    case 3: hue = {0, 255 * (1 - f), 255}; break;
    case 4: hue = {255 * f, 0, 255}; break;
    default: hue = {255, 0, 255 * (1 - f)}; break;
  }
  return v < 0.5 ? Scaled(hue, v * 2) : Mix(hue, {255, 255, 255}, (v - 0.5) * 2);
}

// Flat colours with sharp edges: a ring, a disc, bars and block letters on white, and a
// shaded band, as a logo or a title screen has.
Rgb Logo(double u, double v) {
  const double ring = std::hypot(u - 0.28, v - 0.4);
  if (ring < 0.12) return {230, 40, 40};
  if (ring > 0.16 && ring < 0.2) return {20, 40, 160};
  if (u > 0.52 && u < 0.92 && v > 0.22 && v < 0.58) {
    const int column = static_cast<int>((u - 0.52) / 0.04), row = static_cast<int>((v - 0.22) / 0.06);
    if ((column * 7 + row * 3) % 5 < 3) return {30, 30, 30};  // letter strokes
  }
  if (v > 0.72 && v < 0.8) return Mix({250, 180, 0}, {0, 150, 80}, u);
  if (v > 0.84 && v < 0.86) return {20, 40, 160};
  return {250, 250, 245};
}

// Fog over a harbour: everything within a narrow band of muted blue-greys.
Rgb Fog(double u, double v) {
  Rgb c = Mix({150, 160, 170}, {120, 128, 135}, v);
  const double mast = std::abs(u - 0.3) < 0.004 && v > 0.25 && v < 0.7 ? 1 : 0;
  const double hull = v > 0.62 && v < 0.7 && std::abs(u - 0.33) < 0.15 - (v - 0.62) ? 1 : 0;
  const double far_shore = v > 0.5 + 0.03 * Noise(u * 8, 1, 6) && v < 0.6 ? 0.6 : 0;
  c = Mix(c, {105, 112, 118}, std::max({mast, hull, far_shore}) * 0.8);
  const double drift = (Noise(u * 4, v * 6, 8) - 0.5) * 30;
  return {c.r + drift, c.g + drift, c.b + drift * 1.1};
}

}  // namespace

std::vector<NamedPicture> MakePictureSet() {
  std::vector<NamedPicture> set;
  set.push_back({"landscape", Make(Landscape)});
  set.push_back({"face", Make(Face)});
  set.push_back({"gradient", Make(Gradient)});
  set.push_back({"logo", Make(Logo)});
  set.push_back({"fog", Make(Fog)});
  return set;
}

std::vector<NamedPicture> PicturesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<NamedPicture> pictures;
  for (const fs::path& path : paths) {
    auto picture = LoadPicture(path.string());
    if (picture) pictures.push_back({path.stem().string(), std::move(picture)});
  }
  return pictures;
}

}  // namespace zarbex
