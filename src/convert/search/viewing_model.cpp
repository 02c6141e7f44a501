// The display cells and the eye's blur at a viewing distance.
//
// The model. A viewer sits D picture heights away (1.5 to 12): the 512 units of the display's
// height span 2 atan(1 / 2D), 16.3 degrees at 3.5 heights (0.52 units an arcminute), 4.8
// degrees at 12. Through the eye, a pattern of spatial frequency f keeps a share
// exp(-2 pi^2 s^2 f^2) of its contrast, a Gaussian blur of spread s, and it is seen while that
// share times the eye's peak contrast sensitivity exceeds 1. That is the low-pass form of the
// contrast sensitivity function used to judge halftones (the CSF above its peak, held flat
// below it so that mean colours count in full).
//
// Lightness: 40% through s = 1 arcminute, the rest through the 2.5 arcminutes of colour below.
// The eye does not blur a point into one Gaussian: its line spread has a narrow core and a wider
// skirt. Fits to Campbell and Gubisch's measurements put 29% of the light in the core
// (Westheimer 1986) to 54% (Geisler 1984, a 2 mm pupil); 41% for a 3 mm pupil (Davila and
// Geisler 1991), about the pupil at a display's luminance. The core carries the acuity: with a
// peak contrast sensitivity of about 200 (Barten's model and van Nes and Bouman's measurements at
// display luminances of 50 to 200 cd/m2), a full-contrast grating is at threshold, 1/200 of its
// contrast left, at 28 to 29 cycles a degree, bars of about 1 arcminute: the normal acuity of
// 20/20 vision. The skirt sets how much of a pattern of pixels shows: the blur keeps 18 to 25% of
// the contrast at 10 cycles a degree and 3 to 4% at 20, as Nasanen's (1984) sensitivity to
// halftone textures does (21% and 4% of its peak), between Mannos and Sakrison's CSF (about 97%
// and 50%) and the luminance filter of S-CIELAB (Zhang and Wandell 1996: a core Gaussian of 2.1
// arcminutes, 9% and under 0.01%). A single Gaussian cannot do both: narrow enough for the
// acuity, it sees the pixels one by one and chases each pixel's colour (a dithered sky turns to
// its nearest colour and darkens); wide enough for the textures, it lets the pixels stray.
//
// Colour (the difference of each channel from the grey of the same luminance): s = 2.5
// arcminutes. Mullen (1985) measured red-green and blue-yellow gratings at equal luminance to
// lose sensitivity from 1 to 2 cycles a degree on and to vanish at 11 to 12, a third of the
// luminance acuity measured alike; S-CIELAB's opponent filters are 1.4 to 1.8 times as wide at
// their cores and far wider in their tails. 2.5 times the lightness spread lies between.
//
// One parameter, the distance, sets both spreads in display units; each axis is blurred by the
// mix, the plane by the two in turn. At 12 heights a mode 2 checkerboard of black and white
// (30 cycles a degree along its diagonal) keeps under 1% of its contrast and looks grey; at 1.5
// heights a mode 0 checkerboard (8 cycles a degree) keeps more than a fifth and is seen as a
// texture. The blurs are taken between the cells' mean lights (cells are 1 unit across, 2
// down), so a spread smaller than a cell leaves the cells as they are rather than missing them.
#include "convert/search/viewing_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zarbex {
namespace {

constexpr double kLightnessArcminutes = 1.0;
constexpr double kColourArcminutes = 2.5;
// The share of lightness in the narrow core (the 3 mm pupil's); the rest spreads as colour does.
constexpr double kLightnessCore = 0.4;
// Blurs are cut at 2.6 spreads, where what is left out is a few thousandths of the whole.
constexpr double kCut = 2.6;

double ClampedDistance(double distance) {
  if (!(distance >= kMinViewingDistance)) return kMinViewingDistance;  // NaN too
  return std::min(distance, kMaxViewingDistance);
}

// The normalisers of every position of an axis n cells long.
std::vector<float> Normalisers(const EyeBlur& blur, int n) {
  std::vector<float> z(n);
  for (int x = 0; x < n; ++x) {
    float inside = 0;
    for (int k = -blur.radius; k <= blur.radius; ++k) {
      if (x + k >= 0 && x + k < n) inside += blur.taps[k < 0 ? -k : k];
    }
    z[x] = 1.0f / inside;
  }
  return z;
}

// A Gaussian of the spread (in cells) seen through the cells: what a cell of even light gives,
// blurred, to the mean of each cell around it. That is the Gaussian convolved with the cell's
// box twice, a triangle two cells wide; it leaves the cells as they are as the spread goes to 0.
EyeBlur GaussianBlur(double spread, int max_radius, int cells) {
  EyeBlur blur;
  // The triangle adds a sixth of a cell squared to the Gaussian's variance.
  blur.radius = std::clamp(static_cast<int>(std::ceil(kCut * std::sqrt(spread * spread + 1.0 / 6))),
                           1, max_radius);
  const auto below = [spread](double x) { return 0.5 * std::erfc(-x / (spread * std::numbers::sqrt2)); };
  // The triangle, integrated in slices narrow against any spread of the range.
  constexpr int kSlices = 256;
  double sum = 0;
  std::array<double, EyeBlur::kMaxRadius + 1> taps{};
  for (int k = 0; k <= blur.radius; ++k) {
    for (int i = 0; i < kSlices; ++i) {
      const double from = -1.0 + 2.0 * i / kSlices, to = from + 2.0 / kSlices;
      const double mid = (from + to) / 2;
      taps[k] += (1 - std::abs(mid)) * (below(k - from) - below(k - to));
    }
    sum += k == 0 ? taps[k] : 2 * taps[k];
  }
  for (int k = 0; k <= blur.radius; ++k) blur.taps[k] = static_cast<float>(taps[k] / sum);
  blur.normaliser = Normalisers(blur, cells);
  return blur;
}

// Cells are 1 unit across and 2 down.
PlaneBlur BlurOfSpread(double units) {
  return {GaussianBlur(units, EyeBlur::kMaxRadius, kCellsAcross),
          GaussianBlur(units / 2, EyeBlur::kMaxRadiusDown, kCellsDown)};
}

// A share of one blur and the rest of a wider one, along each axis, with the wider's reach
// (the narrower's, from a smaller spread, is never longer).
PlaneBlur MixedBlur(const PlaneBlur& narrow, const PlaneBlur& wide, double share) {
  PlaneBlur mixed = wide;
  const auto mix = [share](const EyeBlur& n, EyeBlur& w, int cells) {
    for (int k = 0; k <= w.radius; ++k) {
      const double core = k <= n.radius ? n.taps[k] : 0.0;
      w.taps[k] = static_cast<float>(share * core + (1 - share) * w.taps[k]);
    }
    w.normaliser = Normalisers(w, cells);
  };
  mix(narrow.across, mixed.across, kCellsAcross);
  mix(narrow.down, mixed.down, kCellsDown);
  return mixed;
}

// One line of the blur across: out[i] from in[i - radius .. i + radius], cells outside
// counting as zero, then times the normaliser when there is one.
void BlurLine(const float* in, float* out, int n, const EyeBlur& blur, const float* normaliser) {
  const int r = std::min(blur.radius, n / 2);
  // The cells whose reach stays inside, a tap at a time along the whole line so that the loop
  // runs over neighbouring cells; then the ends, with their bounds.
  for (int i = r; i < n - r; ++i) out[i] = blur.taps[0] * in[i];
  for (int k = 1; k <= r; ++k) {
    const float tap = blur.taps[k];
    for (int i = r; i < n - r; ++i) out[i] += tap * (in[i - k] + in[i + k]);
  }
  const auto edge = [&](int i) {
    float sum = blur.taps[0] * in[i];
    for (int k = 1; k <= blur.radius; ++k) {
      if (i - k >= 0) sum += blur.taps[k] * in[i - k];
      if (i + k < n) sum += blur.taps[k] * in[i + k];
    }
    out[i] = sum;
  };
  for (int i = 0; i < std::min(r, n); ++i) edge(i);
  for (int i = std::max(r, n - r); i < n; ++i) edge(i);
  if (normaliser != nullptr) {
    for (int i = 0; i < n; ++i) out[i] *= normaliser[i];
  }
}

// The area one source line covers of each cell of an axis, as (source index, cell, weight)
// with the weights of a cell summing to 1. Positions are counted in 1/cells of a source pixel
// and 1/source of a cell, so the overlaps are exact integers.
struct Share {
  int source;
  int cell;
  float weight;
};

std::vector<Share> SharesOf(int source_length, int cells) {
  std::vector<Share> shares;
  for (int s = 0; s < source_length; ++s) {
    const std::int64_t from = static_cast<std::int64_t>(s) * cells;
    const std::int64_t to = from + cells;
    for (std::int64_t c = from / source_length; c < cells && c * source_length < to; ++c) {
      const std::int64_t overlap =
          std::min(to, (c + 1) * source_length) - std::max(from, c * source_length);
      if (overlap > 0) {
        shares.push_back({s, static_cast<int>(c),
                          static_cast<float>(static_cast<double>(overlap) / source_length)});
      }
    }
  }
  return shares;
}

}  // namespace

double ViewingModel::UnitsPerArcminute(double distance) {
  const double height_degrees =
      2 * std::atan(1 / (2 * ClampedDistance(distance))) * 180 / std::numbers::pi;
  return 512 / (60 * height_degrees);
}

ViewingModel::ViewingModel(double distance)
    : distance_(ClampedDistance(distance)),
      lightness_spread_(kLightnessArcminutes * UnitsPerArcminute(distance_)),
      colour_spread_(kColourArcminutes * UnitsPerArcminute(distance_)),
      colour_(BlurOfSpread(colour_spread_)) {
  lightness_ = MixedBlur(BlurOfSpread(lightness_spread_), colour_, kLightnessCore);
}

const ViewingModel& DefaultViewingModel() {
  static const ViewingModel model;
  return model;
}

DisplayCells ToDisplayCells(const RasterImage& image) {
  DisplayCells cells;
  ToDisplayCells(image, cells);
  return cells;
}

void ToDisplayCells(const RasterImage& image, DisplayCells& cells) {
  for (std::vector<float>* plane : {&cells.r, &cells.g, &cells.b}) plane->resize(kCellCount);
  const std::array<float*, 3> out = cells.planes();
  const std::array<float, 256>& linear = LinearTable();
  // A screen on the grid maps each pixel to whole cells, one row to one row: no sharing.
  if (image.height() == kCellsDown && image.width() <= kCellsAcross &&
      kCellsAcross % image.width() == 0) {
    const int cells_each = kCellsAcross / image.width();
    for (int y = 0; y < kCellsDown; ++y) {
      const Colour* row = image.row(y);
      const std::size_t at = static_cast<std::size_t>(y) * kCellsAcross;
      for (int x = 0; x < image.width(); ++x) {
        const Colour p = row[x];
        const float r = linear[RedOf(p)], g = linear[GreenOf(p)], b = linear[BlueOf(p)];
        for (int c = 0; c < cells_each; ++c) {
          const std::size_t i = at + x * cells_each + c;
          out[0][i] = r, out[1][i] = g, out[2][i] = b;
        }
      }
    }
    return;
  }
  for (float* plane : out) std::fill(plane, plane + kCellCount, 0.0f);
  const std::vector<Share> across = SharesOf(image.width(), kCellsAcross);
  const std::vector<Share> down = SharesOf(image.height(), kCellsDown);
  std::vector<float> line(3 * kCellsAcross);
  std::size_t next_down = 0;
  for (int y = 0; y < image.height(); ++y) {
    std::fill(line.begin(), line.end(), 0.0f);
    const Colour* row = image.row(y);
    for (const Share& share : across) {
      const Colour p = row[share.source];
      line[share.cell] += share.weight * linear[RedOf(p)];
      line[kCellsAcross + share.cell] += share.weight * linear[GreenOf(p)];
      line[2 * kCellsAcross + share.cell] += share.weight * linear[BlueOf(p)];
    }
    for (; next_down < down.size() && down[next_down].source == y; ++next_down) {
      const Share& share = down[next_down];
      for (int k = 0; k < 3; ++k) {
        float* target = out[k] + static_cast<std::size_t>(share.cell) * kCellsAcross;
        const float* from = line.data() + k * kCellsAcross;
        for (int x = 0; x < kCellsAcross; ++x) target[x] += share.weight * from[x];
      }
    }
  }
}

void BlurPlane(const float* in, float* out, const PlaneBlur& blur, bool normalised) {
  // Kept between calls, as in the searches' Perceive; every cell is written before it is read.
  thread_local std::vector<float> rows;
  rows.resize(kCellCount);
  for (int y = 0; y < kCellsDown; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kCellsAcross;
    BlurLine(in + at, rows.data() + at, kCellsAcross, blur.across,
             normalised ? blur.across.normaliser.data() : nullptr);
  }
  // Down the columns a whole row at a time, which keeps to contiguous memory.
  const EyeBlur& down = blur.down;
  for (int y = 0; y < kCellsDown; ++y) {
    float* target = out + static_cast<std::size_t>(y) * kCellsAcross;
    const auto row = [&](int k) { return rows.data() + static_cast<std::size_t>(k) * kCellsAcross; };
    const float* centre = row(y);
    for (int x = 0; x < kCellsAcross; ++x) target[x] = down.taps[0] * centre[x];
    for (int k = 1; k <= down.radius; ++k) {
      const float tap = down.taps[k];
      if (y - k >= 0) {
        const float* above = row(y - k);
        for (int x = 0; x < kCellsAcross; ++x) target[x] += tap * above[x];
      }
      if (y + k < kCellsDown) {
        const float* below = row(y + k);
        for (int x = 0; x < kCellsAcross; ++x) target[x] += tap * below[x];
      }
    }
    if (normalised) {
      const float z = down.normaliser[y];
      for (int x = 0; x < kCellsAcross; ++x) target[x] *= z;
    }
  }
}

DisplayCells ViewingModel::Perceive(const DisplayCells& cells) const {
  DisplayCells seen;
  Perceive(cells, seen);
  return seen;
}

void ViewingModel::Perceive(const DisplayCells& cells, DisplayCells& seen) const {
  // Luminance, and each channel's difference from it: lightness and colour, blurred apart.
  // Kept between calls, as BlurPlane's rows are.
  thread_local std::vector<float> luminance, red_diff, blue_diff;
  for (std::vector<float>* plane : {&luminance, &red_diff, &blue_diff}) plane->resize(kCellCount);
  for (int c = 0; c < kCellCount; ++c) {
    luminance[c] = kLuminance[0] * cells.r[c] + kLuminance[1] * cells.g[c] +
                   kLuminance[2] * cells.b[c];
    red_diff[c] = cells.r[c] - luminance[c];
    blue_diff[c] = cells.b[c] - luminance[c];
  }
  for (std::vector<float>* plane : {&seen.r, &seen.g, &seen.b}) plane->resize(kCellCount);
  BlurPlane(luminance.data(), seen.g.data(), lightness_, true);
  BlurPlane(red_diff.data(), seen.r.data(), colour_, true);
  BlurPlane(blue_diff.data(), seen.b.data(), colour_, true);
  for (int c = 0; c < kCellCount; ++c) {
    // The green difference follows from the other two: the differences carry no luminance.
    const float y = seen.g[c], dr = seen.r[c], db = seen.b[c];
    const float dg = -(kLuminance[0] * dr + kLuminance[2] * db) / kLuminance[1];
    seen.r[c] = y + dr;
    seen.g[c] = y + dg;
    seen.b[c] = y + db;
  }
}

}  // namespace zarbex
