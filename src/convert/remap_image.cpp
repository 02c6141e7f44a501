// RemapImage: nearest palette colour per pixel, spreading the scaled error to neighbours that
// have not been processed yet.
#include "convert/remap_image.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "convert/dither_kernels.h"
#include "convert/report_error.h"
#include "imaging/drawing.h"

namespace zarbex {
namespace {

// Squared distances never reach this, so the first slot always becomes a candidate.
constexpr int kFarther = 0x30001;

// The first N slots of a palette row, unpacked once per remap. The search is branch-free:
// dithered pixels jump between slots too often for a branch to be predicted.
template <int N>
struct SlotSet {
  explicit SlotSet(const Colour* slots) {
    for (int s = 0; s < N; ++s) {
      colour[s] = slots[s];
      red[s] = RedOf(slots[s]);
      green[s] = GreenOf(slots[s]);
      blue[s] = BlueOf(slots[s]);
    }
  }
  // The nearest slot by squared distance, the lowest slot winning ties. A pairwise reduction in
  // which the left side keeps ties gives the same slot as a scan in slot order that replaces
  // only on strictly nearer, with a shorter dependency chain.
  int Nearest(int r, int g, int b) const {
    int distance[N], index[N];
    for (int s = 0; s < N; ++s) {
      const int dr = r - red[s], dg = g - green[s], db = b - blue[s];
      distance[s] = dr * dr + dg * dg + db * db;
      index[s] = s;
    }
    for (int step = 1; step < N; step *= 2) {
      for (int s = 0; s + step < N; s += 2 * step) {
        const bool nearer = distance[s + step] < distance[s];
        distance[s] = nearer ? distance[s + step] : distance[s];
        index[s] = nearer ? index[s + step] : index[s];
      }
    }
    return index[0];
  }
  Colour colour[N];
  int red[N], green[N], blue[N];
};

Colour NearestOf(Colour colour, const Colour* slots, int count) {
  const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
  int best = kFarther;
  Colour chosen = 0;
  for (int s = 0; s < count; ++s) {
    const Colour q = slots[s];
    const int dr = r - RedOf(q), dg = g - GreenOf(q), db = b - BlueOf(q);
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      chosen = q;
    }
  }
  return chosen;
}

// What one kernel tap passes on for every channel difference d of -255..255: the error term,
// d times the single-precision strength factor computed exactly in double precision and rounded
// to nearest with ties to even, then multiplied and shifted (floored) for the tap.
template <std::size_t N>
struct ShareTables {
  ShareTables(const std::array<KernelTap, N>& kernel, int strength) {
    const float f = static_cast<float>(strength) / 100.0f;
    for (int d = -255; d <= 255; ++d) {
      const int term = static_cast<int>(std::nearbyint(static_cast<double>(d) * f));
      for (std::size_t t = 0; t < N; ++t) {
        share[t][d + 255] = (kernel[t].multiplier * term) >> kernel[t].shift;
      }
    }
  }
  int share[N][511];
};

// The working rows are held as separate channel planes with a spare entry at each end, so a
// kernel tap that falls off the left or right edge lands in the spare entry and is never read,
// and a tap below the last row lands in a plane that is never written back. This matches
// skipping the taps outside the image while keeping bounds checks out of the loop.
struct ChannelRows {
  explicit ChannelRows(int width) : width(width), planes(6 * static_cast<std::size_t>(width + 2)) {}
  int* Plane(int row, int channel) {
    return planes.data() + (2 * channel + row) * static_cast<std::size_t>(width + 2) + 1;
  }
  void Load(int row, const Colour* pixels) {
    int* r = Plane(row, 0);
    int* g = Plane(row, 1);
    int* b = Plane(row, 2);
    for (int x = 0; x < width; ++x) {
      r[x] = RedOf(pixels[x]);
      g[x] = GreenOf(pixels[x]);
      b[x] = BlueOf(pixels[x]);
    }
  }
  int width;
  std::vector<int> planes;
};

constexpr int Clamped(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// One loop serves every kernel: each tap adds its share of each channel's error to one
// neighbour, clamping after every addition so error past 0 or 255 is lost.
template <const auto& kKernel, int kCount>
void Diffuse(RasterImage& image, const SlotSet<kCount>& slots, int strength) {
  const ShareTables<kKernel.size()> tables(kKernel, strength);
  const int width = image.width();
  const int height = image.height();
  ChannelRows rows(width);
  rows.Load(0, image.row(0));
  int here = 0;
  for (int y = 0; y < height; ++y) {
    const int below = 1 - here;
    if (y + 1 < height) rows.Load(below, image.row(y + 1));
    int* plane[2][3] = {{rows.Plane(0, 0), rows.Plane(0, 1), rows.Plane(0, 2)},
                        {rows.Plane(1, 0), rows.Plane(1, 1), rows.Plane(1, 2)}};
    int* const* current = plane[here];
    Colour* out = image.row(y);
    // The pixel in hand, with every share it has received, is carried in registers: only the
    // tap to the right reaches it within a row.
    int r = current[0][0], g = current[1][0], b = current[2][0];
    for (int x = 0; x < width; ++x) {
      const int s = slots.Nearest(r, g, b);
      out[x] = slots.colour[s];
      const int difference[3] = {r - slots.red[s] + 255, g - slots.green[s] + 255,
                                 b - slots.blue[s] + 255};
      r = current[0][x + 1];
      g = current[1][x + 1];
      b = current[2][x + 1];
      // Unrolled over the taps at compile time; each tap is the same three clamped additions.
      [&]<std::size_t... kTap>(std::index_sequence<kTap...>) {
        (([&] {
           constexpr KernelTap tap = kKernel[kTap];
           const int* share = tables.share[kTap];
           if constexpr (tap.dy == 0) {
             static_assert(tap.dx == 1, "within a row only the next pixel is unprocessed");
             r = Clamped(r + share[difference[0]]);
             g = Clamped(g + share[difference[1]]);
             b = Clamped(b + share[difference[2]]);
           } else {
             int* const* target = plane[below];
             int& tr = target[0][x + tap.dx];
             int& tg = target[1][x + tap.dx];
             int& tb = target[2][x + tap.dx];
             tr = Clamped(tr + share[difference[0]]);
             tg = Clamped(tg + share[difference[1]]);
             tb = Clamped(tb + share[difference[2]]);
           }
         }()),
         ...);
      }(std::make_index_sequence<kKernel.size()>{});
    }
    here = below;
  }
}

template <int kCount>
void MapToNearest(RasterImage& image, const SlotSet<kCount>& slots) {
  Colour* pixels = image.pixels();
  Colour last_in = InvalidColour, last_out = 0;
  for (std::size_t i = 0; i < image.pixel_count(); ++i) {
    // Runs of one colour are common in pictures; the nearest slot of a repeat is known.
    if (pixels[i] != last_in) {
      last_in = pixels[i];
      last_out = slots.colour[slots.Nearest(RedOf(last_in), GreenOf(last_in), BlueOf(last_in))];
    }
    pixels[i] = last_out;
  }
}

template <int kCount>
void Reduce(RasterImage& image, const Colour* row, int method, int strength) {
  const SlotSet<kCount> slots(row);
  switch (method) {
    case kDitherSimple: Diffuse<kSimpleKernel>(image, slots, strength); break;
    case kDitherFloydSteinberg: Diffuse<kFloydSteinbergKernel>(image, slots, strength); break;
    case kDitherSierra24A: Diffuse<kSierra24AKernel>(image, slots, strength); break;
    default: MapToNearest(image, slots); break;
  }
}

}  // namespace

Colour FindNearestColour(Colour colour, const PaletteTable& palette, int mode, int count) {
  return NearestOf(colour, palette.RowOf(mode).data(), count);
}

std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette) {
  // The checks run in this order and only the first failure is reported.
  if (strength < 0 || strength > 100) {
    ReportError("Dither value out of range (" + std::to_string(strength) + ") in RemapImage().");
    return nullptr;
  }
  auto working = CloneImage(source);
  const ScreenMode* screen_mode = FindScreenMode(mode);
  if (screen_mode == nullptr) {
    ReportError("Invalid screen mode parameter passed (" + std::to_string(mode) +
                ") in RemapImage().");
    return nullptr;
  }
  if (!working) {
    ReportError("Unable to perform image operations in RemapImage().");
    return nullptr;
  }
  if (IsCopyingMethod(method)) return working;
  if (method != kDitherNone && KernelFor(method).empty()) {
    ReportError("Invalid dither method passed (" + std::to_string(method) + ") in RemapImage().");
    return nullptr;
  }
  // The remap owns its working image outright, so it works on the store directly rather than
  // through the drawing state; the effect is the same read-modify-write per pixel, and nothing
  // is left open afterwards.
  EndDrawing();
  const Colour* row = palette.RowOf(mode).data();
  switch (screen_mode->colours) {
    case 2: Reduce<2>(*working, row, method, strength); break;
    case 4: Reduce<4>(*working, row, method, strength); break;
    default: Reduce<8>(*working, row, method, strength); break;
  }
  return working;
}

}  // namespace zarbex
