// The picture adjustments. Everything but saturation acts on each channel alone, so it is
// folded into two tables of 256 entries; saturation mixes the channels and runs per pixel.
#include "imaging/picture_adjustments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zarbex {
namespace {

using ChannelTable = std::array<std::uint8_t, 256>;

double Clamped(double value) { return std::clamp(value, 0.0, 255.0); }

// Each step clamps, as a chain of separate edits would.
ChannelTable ToneTable(const Adjustments& adjustments, const Levels& levels) {
  const bool stretch = adjustments.normalize && levels.light > levels.dark;
  const double shift = adjustments.brightness * 255.0 / 100.0;
  // -100 flattens, 0 keeps, 100 steepens without bound: the slope's angle moves evenly.
  const double slope =
      adjustments.contrast == 0
          ? 1.0
          : std::tan((adjustments.contrast + 100) * std::numbers::pi / 400.0);
  ChannelTable table{};
  for (int v = 0; v < 256; ++v) {
    double c = v;
    if (stretch) c = Clamped((c - levels.dark) * 255.0 / (levels.light - levels.dark));
    c = Clamped(c + shift);
    c = Clamped((c - 127.5) * slope + 127.5);
    table[v] = static_cast<std::uint8_t>(std::lround(c));
  }
  return table;
}

ChannelTable GammaTable(double gamma) {
  ChannelTable table{};
  for (int v = 0; v < 256; ++v) {
    table[v] = static_cast<std::uint8_t>(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
  }
  return table;
}

// A channel moved from the luma (in thousandths) to `keep` percent of its distance, in exact
// integers: at -100 saturation every channel becomes LumaOf the colour.
int Saturated(int channel, int luma, int keep) {
  constexpr int kScale = 1000 * 100;
  const int moved = std::clamp(luma * 100 + (channel * 1000 - luma) * keep, 0, 255 * kScale);
  return (moved + kScale / 2) / kScale;
}

}  // namespace

int LumaOf(Colour colour) {
  return (299 * RedOf(colour) + 587 * GreenOf(colour) + 114 * BlueOf(colour) + 500) / 1000;
}

Levels MeasureLevels(const RasterImage& image, const PixelRect& region) {
  std::array<std::uint64_t, 256> counts{};
  for (int y = region.y; y < region.y + region.height; ++y) {
    const Colour* row = image.row(y) + region.x;
    for (int x = 0; x < region.width; ++x) ++counts[LumaOf(row[x])];
  }
  const std::uint64_t pixels = static_cast<std::uint64_t>(region.width) * region.height;
  // Up to this many pixels may lie beyond each level.
  const std::uint64_t beyond = pixels / 200;
  Levels levels;
  std::uint64_t seen = 0;
  for (levels.dark = 0; levels.dark < 255; ++levels.dark) {
    seen += counts[levels.dark];
    if (seen > beyond) break;
  }
  seen = 0;
  for (levels.light = 255; levels.light > 0; --levels.light) {
    seen += counts[levels.light];
    if (seen > beyond) break;
  }
  return levels;
}

void AdjustImage(RasterImage& image, const PixelRect& area, const Adjustments& adjustments,
                 const Levels& levels) {
  if (adjustments.neutral()) return;
  const ChannelTable tone = ToneTable(adjustments, levels);
  const bool gamma = adjustments.gamma != 1.0;
  const ChannelTable curve = gamma ? GammaTable(adjustments.gamma) : ChannelTable{};
  const int keep = 100 + adjustments.saturation;
  for (int y = area.y; y < area.y + area.height; ++y) {
    Colour* row = image.row(y) + area.x;
    for (int x = 0; x < area.width; ++x) {
      int r = tone[RedOf(row[x])];
      int g = tone[GreenOf(row[x])];
      int b = tone[BlueOf(row[x])];
      if (adjustments.saturation != 0) {
        const int luma = 299 * r + 587 * g + 114 * b;  // thousandths
        r = Saturated(r, luma, keep);
        g = Saturated(g, luma, keep);
        b = Saturated(b, luma, keep);
      }
      if (gamma) {
        r = curve[r];
        g = curve[g];
        b = curve[b];
      }
      row[x] = MakeColour(r, g, b);
    }
  }
}

}  // namespace zarbex
