// RefineScreen: a direct search over the screen's pixels, steered by the viewing model.
//
// What is lowered is what the quality score measures: the screen and the picture as seen,
// compared in OKLab. OKLab bends, so each cell's distance is taken as the quadratic e.M.e,
// with e the difference of the two as seen, in linear light, and M = w J'J from OKLab's slope
// J at the starting screen as seen. Taken at the picture instead, the slope misjudges cells
// the screen cannot come near (a saturated colour in a mode of two colours), and the search
// goes the wrong way there; the eye compares at what it is shown. The score sums distances,
// not their squares, so each cell's weight w is one over its starting distance (one step of
// iteratively reweighted least squares). Because seeing is a blur, linear in the screen's
// light, the change of the whole error when one pixel's light moves by d is exactly
// 2 d.g + d.A.d: g is
// the error carried back through the blur to that pixel and A a fixed matrix of the pixel. A
// change is tried in a few operations, and only a change that is kept costs an update of g
// around it. This is direct binary search carried over to colour, with a metric that weighs an
// error in the shadows as the eye does rather than as light adds up. Each pixel tries every
// other slot, and a swap with each of its eight neighbours: a swap keeps the local mean, so it
// moves out of the minima where no single change helps. The best change that helps is kept;
// passes repeat until none helps.
//
// Threads: the screen is cut into bands of rows more than four times a change's reach tall.
// The even bands are searched at once, then the odd ones; what a change in one band updates
// lies within twice the reach of it, where no other band of the same parity reads or writes,
// so the screen comes out as it would on one thread.
#include "convert/search/refine_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "convert/dither/colour_distance.h"
#include "convert/machine/screen_mode.h"
#include "convert/search/share_out.h"
#include "convert/search/viewing_model.h"

namespace zarbex {
namespace {

constexpr int kBandRows = 32;
static_assert(kBandRows > 4 * EyeBlur::kMaxRadius, "bands of one parity must not meet");
static_assert(kCellsDown % (2 * kBandRows) == 0, "every band has a partner of the other parity");
constexpr int kBands = kCellsDown / kBandRows;

// Passes end sooner in practice (the last ones, near few changes, take little time); this
// only bounds a search that float rounding kept going.
constexpr int kMaxPasses = 400;
// A change must lower the error (OKLab distance squared, summed over cells) by more than
// this, far below anything visible, so rounding can never make two changes undo each other.
constexpr float kMinGain = 1e-6f;
// OKLab's slope grows without bound towards black; below the cone response of about code
// value 10 the metric stops growing, as the eye's does in a lit room.
constexpr float kConeFloor = 0.003f;
// The weight of a cell is kTypicalDistance over its distance at the start, which keeps the
// quadratic at about the scale kMinGain was set for; cells nearer than kWeightFloor (a fiftieth
// of black to white, about what shows) weigh no more than at it.
constexpr float kTypicalDistance = 0.1f;
constexpr float kWeightFloor = 0.02f;

using Vec3 = std::array<float, 3>;

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Sum(const Vec3& a) { return a[0] + a[1] + a[2]; }

// A symmetric 3 x 3 matrix.
struct Metric {
  float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;

  Vec3 Times(const Vec3& v) const {
    return {xx * v[0] + xy * v[1] + xz * v[2], xy * v[0] + yy * v[1] + yz * v[2],
            xz * v[0] + yz * v[1] + zz * v[2]};
  }
  float Quadratic(const Vec3& v) const { return Dot(v, Times(v)); }
  // 1.M.1: the metric of a change of light that is the same in every channel.
  float OfGrey() const { return xx + yy + zz + 2 * (xy + xz + yz); }
  void Scale(float k) { xx *= k, xy *= k, xz *= k, yy *= k, yz *= k, zz *= k; }
  void Add(const Metric& m, float k) {
    xx += k * m.xx, xy += k * m.xy, xz += k * m.xz, yy += k * m.yy, yz += k * m.yz,
        zz += k * m.zz;
  }
};

// d.M.d for M = J'J: the squared OKLab distance of a small change d of linear light.
// M = J'J for OKLab's slopes j[k] along linear red, green and blue.
Metric MetricOf(const std::array<OkLab, 3>& j) {
  const auto dot = [&](int a, int b) {
    return j[a].l * j[b].l + j[a].a * j[b].a + j[a].b * j[b].b;
  };
  return {dot(0, 0), dot(0, 1), dot(0, 2), dot(1, 1), dot(1, 2), dot(2, 2)};
}

// Where a pixel of the mode falls among the cells: mode 0's pixels are half a cell, the
// others cover 1, 2 or 4 whole cells.
struct Footprint {
  int cells;     // cells covered across
  int per_cell;  // pixels sharing a cell
  float weight;  // the share of each covered cell that is the pixel's

  explicit Footprint(int width)
      : cells(std::max(1, kCellsAcross / width)),
        per_cell(std::max(1, width / kCellsAcross)),
        weight(1.0f / per_cell) {}
  int FirstCell(int x) const { return per_cell > 1 ? x / per_cell : x * cells; }
};

// The blurs of one pixel's light, as the weight each cell around it gets, before the edge
// normalisers: across from reach cells before its first cell to reach after its last, down
// from reach rows above to reach below. Colour and lightness share the colour blur's reach.
struct PixelBlur {
  static constexpr int kMaxSpan = 4 + 2 * EyeBlur::kMaxRadius;
  int reach;
  int span;  // positions across
  std::array<float, kMaxSpan> colour_across{}, light_across{};
  std::array<float, 2 * EyeBlur::kMaxRadius + 1> colour_down{}, light_down{};

  explicit PixelBlur(const Footprint& footprint)
      : reach(ColourBlur().radius), span(footprint.cells + 2 * ColourBlur().radius) {
    const auto tap = [](const EyeBlur& blur, int k) {
      k = k < 0 ? -k : k;
      return k <= blur.radius ? blur.taps[k] : 0.0f;
    };
    for (int i = 0; i < span; ++i) {
      for (int c = 0; c < footprint.cells; ++c) {
        colour_across[i] += footprint.weight * tap(ColourBlur(), i - reach - c);
        light_across[i] += footprint.weight * tap(LightnessBlur(), i - reach - c);
      }
    }
    for (int k = -reach; k <= reach; ++k) {
      colour_down[k + reach] = tap(ColourBlur(), k);
      light_down[k + reach] = tap(LightnessBlur(), k);
    }
  }
};

// The overlap of two pixels' blurs, sum over cells of (K d)'M(K' d), for a metric M that is
// the same everywhere: colour d'Md + mixed (w.d)(1'Md) + light (w.d)^2 1'M1.
struct OverlapEstimate {
  float colour = 0, mixed = 0, light = 0;
};

// How one pixel's change of light d reaches a cell as seen: a d + (l - a) (w.d) (1, 1, 1),
// with a its colour blur and l its lightness blur there, edge normalisers included.
struct Reach {
  float colour;
  float light;
};

class Refiner {
 public:
  Refiner(const RasterImage& target, const RasterImage& screen, std::span<const Colour> slots,
          const PixelRect& area, int threads)
      : width_(screen.width()),
        area_(area),
        threads_(threads),
        footprint_(width_),
        blur_(footprint_),
        colour_blur_(ColourBlur()),
        light_blur_(LightnessBlur()),
        colour_normaliser_(kCellCount),
        light_normaliser_(kCellCount),
        dirty_(static_cast<std::size_t>(width_) * kCellsDown, 1),
        target_seen_(Perceive(ToDisplayCells(target))),
        target_lab_(kCellCount),
        metric_(kCellCount),
        pixel_metric_(static_cast<std::size_t>(width_) * kCellsDown),
        slot_(screen.pixel_count()),
        error_(kCellCount) {
    for (const Colour colour : slots) {
      const LinearRgb light = ToLinear(colour);
      light_.push_back({light.r, light.g, light.b});
    }
    for (std::size_t i = 0; i < slot_.size(); ++i) {
      const Colour p = screen.pixels()[i];
      const auto same = std::find(slots.begin(), slots.end(), p);
      slot_[i] = static_cast<std::uint8_t>(same != slots.end() ? same - slots.begin()
                                                               : ColourDistance().Nearest(p, slots));
    }
    for (int c = 0; c < kCellCount; ++c) {
      const int cx = c % kCellsAcross, cy = c / kCellsAcross;
      target_lab_[c] = ToOkLab(target_seen_.at(c));
      colour_normaliser_[c] = colour_blur_.across_normaliser[cx] * colour_blur_.down_normaliser[cy];
      light_normaliser_[c] = light_blur_.across_normaliser[cx] * light_blur_.down_normaliser[cy];
    }
    EstimateOverlaps();
  }

  // The error carried back to every cell, worked out afresh from the screen so that rounding
  // in the updates does not build up.
  void Restart() {
    DisplayCells cells{std::vector<float>(kCellCount), std::vector<float>(kCellCount),
                       std::vector<float>(kCellCount)};
    for (int y = 0; y < kCellsDown; ++y) {
      for (int x = 0; x < width_; ++x) {
        const Vec3& light = light_[slot_[Index(x, y)]];
        const int first = y * kCellsAcross + footprint_.FirstCell(x);
        for (int c = 0; c < footprint_.cells; ++c) {
          cells.r[first + c] += footprint_.weight * light[0];
          cells.g[first + c] += footprint_.weight * light[1];
          cells.b[first + c] += footprint_.weight * light[2];
        }
      }
    }
    const DisplayCells seen = Perceive(cells);
    KeepIfNearest(seen);
    std::array<std::vector<float>, 3> colour_part;
    for (auto& plane : colour_part) plane.assign(kCellCount, 0.0f);
    std::vector<float> light_part(kCellCount);
    if (!measured_) MeasureAtStart(seen);
    for (int c = 0; c < kCellCount; ++c) {
      const Vec3 e = {seen.r[c] - target_seen_.r[c], seen.g[c] - target_seen_.g[c],
                      seen.b[c] - target_seen_.b[c]};
      const Vec3 parts = BackParts(c, metric_[c].Times(e), light_part[c]);
      for (int k = 0; k < 3; ++k) colour_part[k][c] = parts[k];
    }
    std::vector<float> blurred(kCellCount), light_blurred(kCellCount);
    BlurPlane(light_part.data(), light_blurred.data(), LightnessBlur(), false);
    for (int k = 0; k < 3; ++k) {
      BlurPlane(colour_part[k].data(), blurred.data(), ColourBlur(), false);
      for (int c = 0; c < kCellCount; ++c) {
        error_[c][k] = blurred[c] + kLuminance[k] * light_blurred[c];
      }
    }
  }

  // Each cell's metric, at the screen as seen at the start and weighted by one over its
  // distance there; then every pixel's A.
  void MeasureAtStart(const DisplayCells& seen) {
    for (int c = 0; c < kCellCount; ++c) {
      const LinearRgb here = seen.at(c);
      const float distance = std::sqrt(SquaredDistance(ToOkLab(here), target_lab_[c]));
      metric_[c] = MetricOf(OkLabSlopes(here, kConeFloor));
      metric_[c].Scale(kTypicalDistance / std::max(distance, kWeightFloor));
    }
    ShareOut(kCellsDown, threads_, [this](int y) { PixelMetricsOfRow(y); });
    measured_ = true;
  }

  // The quadratic the search lowers is the score's distance only near the picture; where the
  // screen cannot come near (a colour that two slots cannot mix), the two can disagree. So the
  // screen as it stands at each fresh start, and at the end, is measured as the score measures
  // it, and the nearest is what the search gives back.
  void KeepIfNearest(const DisplayCells& seen) {
    double distance = 0;
    for (int c = 0; c < kCellCount; ++c) {
      distance += std::sqrt(SquaredDistance(ToOkLab(seen.at(c)), target_lab_[c]));
    }
    if (nearest_slot_.empty() || distance < nearest_distance_) {
      nearest_distance_ = distance;
      nearest_slot_ = slot_;
    }
  }

  // One band's pixels in order, those with something new to try or all; the number of
  // changes kept.
  long SearchBand(int band, bool every_pixel) {
    long changes = 0;
    const int y_to = std::min((band + 1) * kBandRows, area_.y + area_.height);
    for (int y = std::max(band * kBandRows, area_.y); y < y_to; ++y) {
      for (int x = area_.x; x < area_.x + area_.width; ++x) {
        std::uint8_t& dirty = dirty_[Index(x, y)];
        if (!dirty && !every_pixel) continue;
        dirty = 0;
        changes += SearchPixel(x, y, band);
      }
    }
    return changes;
  }

  // The nearest screen measured, after measuring the screen as it now stands.
  void WriteTo(RasterImage& screen, std::span<const Colour> slots) {
    Restart();
    for (std::size_t i = 0; i < slot_.size(); ++i) screen.pixels()[i] = slots[nearest_slot_[i]];
  }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  bool InArea(int x, int y) const {
    return x >= area_.x && x < area_.x + area_.width && y >= area_.y && y < area_.y + area_.height;
  }

  // How the pixel at (x, y) reaches the cell (cx, cy), which must lie within its blur.
  Reach ReachOf(int x, int y, int cx, int cy) const {
    const int i = cx - footprint_.FirstCell(x) + blur_.reach, j = cy - y + blur_.reach;
    const int c = cy * kCellsAcross + cx;
    return {blur_.colour_across[i] * blur_.colour_down[j] * colour_normaliser_[c],
            blur_.light_across[i] * blur_.light_down[j] * light_normaliser_[c]};
  }

  // The cells a pixel's blur reaches, clipped to the area: [x_from, x_to) by [y_from, y_to).
  struct Window {
    int x_from, x_to, y_from, y_to;
  };
  Window BlurWindow(int x, int y, int widen) const {
    const int first = footprint_.FirstCell(x), r = blur_.reach + widen;
    return {std::max(0, first - r), std::min(kCellsAcross, first + footprint_.cells + r),
            std::max(0, y - r), std::min(kCellsDown, y + r + 1)};
  }

  // A cell's error as seen, weighed by the metric (f = M e), split for carrying back through
  // the two blurs: the colour blur takes f minus the grey of its sum, the lightness blur the sum
  // (written to light); both are divided by the cell's normalisers, the adjoint of normalising.
  Vec3 BackParts(int c, const Vec3& f, float& light) const {
    const float zc = colour_normaliser_[c];
    light = Sum(f) * light_normaliser_[c];
    const float grey = Sum(f) * zc;
    return {f[0] * zc - kLuminance[0] * grey, f[1] * zc - kLuminance[1] * grey,
            f[2] * zc - kLuminance[2] * grey};
  }

  // For a neighbour whose first cell is dcx across and dcy down, away from the edges: with
  // a = K_C, b = K_L - K_C for each pixel, (a a'), (a b' + b a') and (b b') summed, each a
  // product of sums across and down.
  void EstimateOverlaps() {
    const auto across = [&](const auto& p, const auto& q, int dcx) {
      float sum = 0;
      for (int i = 0; i < blur_.span; ++i) {
        if (i - dcx >= 0 && i - dcx < blur_.span) sum += p[i] * q[i - dcx];
      }
      return sum;
    };
    const auto down = [&](const auto& p, const auto& q, int dcy) {
      float sum = 0;
      for (int j = 0; j < 2 * blur_.reach + 1; ++j) {
        if (j - dcy >= 0 && j - dcy <= 2 * blur_.reach) sum += p[j] * q[j - dcy];
      }
      return sum;
    };
    for (int dcy = -1; dcy <= 1; ++dcy) {
      for (int dcx = -4; dcx <= 4; ++dcx) {
        const float cc = across(blur_.colour_across, blur_.colour_across, dcx) *
                         down(blur_.colour_down, blur_.colour_down, dcy);
        const float cl = across(blur_.colour_across, blur_.light_across, dcx) *
                             down(blur_.colour_down, blur_.light_down, dcy) +
                         across(blur_.light_across, blur_.colour_across, dcx) *
                             down(blur_.light_down, blur_.colour_down, dcy);
        const float ll = across(blur_.light_across, blur_.light_across, dcx) *
                         down(blur_.light_down, blur_.light_down, dcy);
        overlap_estimate_[dcy + 1][dcx + 4] = {cc, cl - 2 * cc, ll - cl + cc};
      }
    }
  }

  // A = sum over cells of K'MK for the pixel's K = a I + (l - a) 1 w'.
  void PixelMetricsOfRow(int y) {
    for (int x = 0; x < width_; ++x) {
      Metric& a_total = pixel_metric_[Index(x, y)];
      if (x % footprint_.per_cell != 0) {
        a_total = pixel_metric_[Index(x - 1, y)];  // the same cell as its left neighbour
        continue;
      }
      Metric colour_only;
      Vec3 mixed = {0, 0, 0};
      float grey = 0;
      const Window w = BlurWindow(x, y, 0);
      for (int cy = w.y_from; cy < w.y_to; ++cy) {
        for (int cx = w.x_from; cx < w.x_to; ++cx) {
          const Reach r = ReachOf(x, y, cx, cy);
          const float b = r.light - r.colour;
          const Metric& m = metric_[cy * kCellsAcross + cx];
          colour_only.Add(m, r.colour * r.colour);
          const Vec3 m1 = m.Times({1, 1, 1});
          for (int k = 0; k < 3; ++k) mixed[k] += r.colour * b * m1[k];
          grey += b * b * m.OfGrey();
        }
      }
      // colour_only + mixed w' + w mixed' + grey w w'.
      const auto& w3 = kLuminance;
      a_total = colour_only;
      a_total.xx += 2 * mixed[0] * w3[0] + grey * w3[0] * w3[0];
      a_total.yy += 2 * mixed[1] * w3[1] + grey * w3[1] * w3[1];
      a_total.zz += 2 * mixed[2] * w3[2] + grey * w3[2] * w3[2];
      a_total.xy += mixed[0] * w3[1] + w3[0] * mixed[1] + grey * w3[0] * w3[1];
      a_total.xz += mixed[0] * w3[2] + w3[0] * mixed[2] + grey * w3[0] * w3[2];
      a_total.yz += mixed[1] * w3[2] + w3[1] * mixed[2] + grey * w3[1] * w3[2];
    }
  }

  // The error carried back to a pixel: its cells' shares.
  Vec3 PixelError(int x, int y) const {
    const int first = y * kCellsAcross + footprint_.FirstCell(x);
    Vec3 g = {0, 0, 0};
    for (int c = 0; c < footprint_.cells; ++c) {
      for (int k = 0; k < 3; ++k) g[k] += footprint_.weight * error_[first + c][k];
    }
    return g;
  }

  // (K d)'M(K' d) summed over cells, for d at pixel p and at its neighbour q.
  float Overlap(int px, int py, int qx, int qy, const Vec3& d) const {
    const Window wp = BlurWindow(px, py, 0), wq = BlurWindow(qx, qy, 0);
    const float yd = Dot(kLuminance, d);
    float total = 0;
    for (int cy = std::max(wp.y_from, wq.y_from); cy < std::min(wp.y_to, wq.y_to); ++cy) {
      for (int cx = std::max(wp.x_from, wq.x_from); cx < std::min(wp.x_to, wq.x_to); ++cx) {
        const Reach rp = ReachOf(px, py, cx, cy), rq = ReachOf(qx, qy, cx, cy);
        const float bp = rp.light - rp.colour, bq = rq.light - rq.colour;
        const Metric& m = metric_[cy * kCellsAcross + cx];
        const Vec3 md = m.Times(d);
        total += rp.colour * rq.colour * Dot(d, md) + (rp.colour * bq + bp * rq.colour) * yd * Sum(md) +
                 bp * bq * yd * yd * m.OfGrey();
      }
    }
    return total;
  }

  // Tries every change at (x, y) and keeps the best that helps: 1 when one was kept.
  int SearchPixel(int x, int y, int band) {
    const std::size_t here = Index(x, y);
    const Vec3& mine = light_[slot_[here]];
    const Vec3 g = PixelError(x, y);
    const Metric& a = pixel_metric_[here];
    float best = -kMinGain;
    int to_slot = -1;
    for (int s = 0; s < static_cast<int>(light_.size()); ++s) {
      if (light_[s] == mine) continue;
      const Vec3 d = {light_[s][0] - mine[0], light_[s][1] - mine[1], light_[s][2] - mine[2]};
      const float gain = 2 * Dot(d, g) + a.Quadratic(d);
      if (gain < best) best = gain, to_slot = s;
    }
    // Swaps are screened by an estimate that takes the metric as the same over both blurs;
    // the best of them is then worked out exactly and kept only if it still wins.
    float best_swap = best;
    int swap_x = -1, swap_y = -1;
    float swap_apart = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const int ny = y + dy;
      if (ny < band * kBandRows || ny >= (band + 1) * kBandRows || !InArea(x, ny)) continue;
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        if ((dx == 0 && dy == 0) || !InArea(nx, ny)) continue;
        const Vec3& theirs = light_[slot_[Index(nx, ny)]];
        if (theirs == mine) continue;
        const Vec3 d = {theirs[0] - mine[0], theirs[1] - mine[1], theirs[2] - mine[2]};
        const float apart = 2 * Dot(d, g) + a.Quadratic(d) - 2 * Dot(d, PixelError(nx, ny)) +
                            pixel_metric_[Index(nx, ny)].Quadratic(d);
        const OverlapEstimate& o =
            overlap_estimate_[dy + 1][footprint_.FirstCell(nx) - footprint_.FirstCell(x) + 4];
        const Metric& m = metric_[y * kCellsAcross + footprint_.FirstCell(x)];
        const float yd = Dot(kLuminance, d);
        const float estimate = o.colour * m.Quadratic(d) + o.mixed * yd * Sum(m.Times(d)) +
                               o.light * yd * yd * m.OfGrey();
        const float gain = apart - 2 * estimate;
        if (gain < best_swap) best_swap = gain, swap_x = nx, swap_y = ny, swap_apart = apart;
      }
    }
    if (swap_x >= 0) {
      const Vec3& theirs = light_[slot_[Index(swap_x, swap_y)]];
      const Vec3 d = {theirs[0] - mine[0], theirs[1] - mine[1], theirs[2] - mine[2]};
      const float gain = swap_apart - 2 * Overlap(x, y, swap_x, swap_y, d);
      if (gain < best) {
        const int their_slot = slot_[Index(swap_x, swap_y)];
        Change(swap_x, swap_y, slot_[here]);
        Change(x, y, their_slot);
        return 1;
      }
    }
    if (to_slot < 0) return 0;
    Change(x, y, to_slot);
    return 1;
  }

  // Gives the pixel another slot and updates the error carried back around it.
  void Change(int x, int y, int to_slot) {
    const std::size_t here = Index(x, y);
    const Vec3& from = light_[slot_[here]];
    const Vec3 d = {light_[to_slot][0] - from[0], light_[to_slot][1] - from[1],
                    light_[to_slot][2] - from[2]};
    slot_[here] = static_cast<std::uint8_t>(to_slot);
    const float yd = Dot(kLuminance, d);

    // The change as seen, weighed by the metric and split for carrying back, over the cells
    // the pixel's blur reaches (zero outside the area). Columns count from twice the reach
    // before the pixel's first cell, the left edge of what is updated, plus the reach again so
    // that the blur across needs no bounds; rows count from the reach above the pixel.
    const int r = blur_.reach, first = footprint_.FirstCell(x);
    const int x0 = first - 2 * r, y0 = y - 2 * r;
    float part[4][kNearRows][kPaddedCols];  // colour parts 0..2, lightness part 3
    const Window inner = BlurWindow(x, y, 0);
    for (int row = 0; row <= 2 * r; ++row) {
      const int cy = y - r + row;
      for (int col = 0; col < kPaddedCols; ++col) {
        const int cx = x0 - r + col;
        if (cy < inner.y_from || cy >= inner.y_to || cx < inner.x_from || cx >= inner.x_to) {
          for (int k = 0; k < 4; ++k) part[k][row][col] = 0;
          continue;
        }
        const Reach reach = ReachOf(x, y, cx, cy);
        const float grey = (reach.light - reach.colour) * yd;
        const Vec3 seen = {reach.colour * d[0] + grey, reach.colour * d[1] + grey,
                           reach.colour * d[2] + grey};
        const int c = cy * kCellsAcross + cx;
        const Vec3 parts = BackParts(c, metric_[c].Times(seen), part[3][row][col]);
        for (int k = 0; k < 3; ++k) part[k][row][col] = parts[k];
      }
    }

    // Carried back through the blurs, across then down, onto the cells within twice the reach.
    // Every row is worked out to the full kFarCols, which lets the loops run at a length
    // known when compiling; only the columns inside the update are written back.
    const int rows = 4 * r + 1, cols = footprint_.cells + 4 * r;
    float across[4][kNearRows][kFarCols];
    for (int k = 0; k < 4; ++k) {
      const EyeBlur& blur = k < 3 ? colour_blur_ : light_blur_;
      for (int row = 0; row <= 2 * r; ++row) {
        float* out = across[k][row];
        const float* in = part[k][row] + r;
        for (int col = 0; col < kFarCols; ++col) out[col] = blur.taps[0] * in[col];
        for (int t = 1; t <= blur.radius; ++t) {
          const float tap = blur.taps[t];
          for (int col = 0; col < kFarCols; ++col) out[col] += tap * (in[col - t] + in[col + t]);
        }
      }
    }
    for (int row = 0; row < rows; ++row) {
      const int cy = y0 + row;
      if (cy < 0 || cy >= kCellsDown) continue;
      float down[4][kFarCols];
      for (int k = 0; k < 4; ++k) {
        const EyeBlur& blur = k < 3 ? colour_blur_ : light_blur_;
        std::fill(down[k], down[k] + kFarCols, 0.0f);
        // Near row n lies r + n - row rows from this one.
        const int n_from = std::max(0, row - r - blur.radius);
        const int n_to = std::min(2 * r, row - r + blur.radius);
        for (int n = n_from; n <= n_to; ++n) {
          const float tap = blur.taps[std::abs(row - r - n)];
          const float* in = across[k][n];
          for (int col = 0; col < kFarCols; ++col) down[k][col] += tap * in[col];
        }
      }
      const int from = std::max(0, -x0), to = std::min(cols, kCellsAcross - x0);
      Vec3* e = error_.data() + static_cast<std::size_t>(cy) * kCellsAcross + x0;
      for (int col = from; col < to; ++col) {
        for (int k = 0; k < 3; ++k) e[col][k] += down[k][col] + kLuminance[k] * down[3][col];
      }
    }
    MarkDirty(x0, y0, cols, rows);
  }

  // Every pixel whose footprint meets the cells [x0, x0 + cols) by [y0, y0 + rows) has
  // something new to try.
  void MarkDirty(int x0, int y0, int cols, int rows) {
    const int cx_from = std::max(0, x0), cx_to = std::min(kCellsAcross, x0 + cols);
    const int px_from = footprint_.per_cell > 1 ? cx_from * footprint_.per_cell : cx_from / footprint_.cells;
    const int px_to = footprint_.per_cell > 1 ? cx_to * footprint_.per_cell
                                              : (cx_to + footprint_.cells - 1) / footprint_.cells;
    for (int py = std::max(0, y0); py < std::min(kCellsDown, y0 + rows); ++py) {
      std::fill(dirty_.begin() + Index(px_from, py), dirty_.begin() + Index(px_to, py), 1);
    }
  }

  // Room for a change's update: the rows its blur reaches, the columns within twice the reach
  // of its cells, and those with the reach again on either side.
  static constexpr int kNearRows = 2 * EyeBlur::kMaxRadius + 1;
  static constexpr int kFarCols = 4 + 4 * EyeBlur::kMaxRadius;
  static_assert(kFarCols % 4 == 0, "whole vectors of four floats");
  static constexpr int kPaddedCols = kFarCols + 2 * EyeBlur::kMaxRadius;

  int width_;
  PixelRect area_;  // the pixels that may change
  int threads_;
  Footprint footprint_;
  PixelBlur blur_;
  const EyeBlur& colour_blur_;
  const EyeBlur& light_blur_;
  std::vector<float> colour_normaliser_, light_normaliser_;  // a cell's, for either blur
  // Pixels to visit: set where something changed near them since they were last tried.
  std::vector<std::uint8_t> dirty_;
  DisplayCells target_seen_;
  std::vector<OkLab> target_lab_;
  std::vector<Metric> metric_;        // a cell's weighted metric, at the start as seen
  bool measured_ = false;             // metric_ and pixel_metric_ are made
  std::vector<Metric> pixel_metric_;  // a pixel's A
  std::vector<Vec3> light_;           // the slots' linear light
  std::vector<std::uint8_t> slot_;    // each pixel's slot
  std::vector<Vec3> error_;           // the error carried back to each cell: g
  // The screen nearest the picture by the score's measure so far, and its summed distance.
  std::vector<std::uint8_t> nearest_slot_;
  double nearest_distance_ = 0;
  // By the neighbour's first cell relative to the pixel's: down -1..1, across -4..4.
  OverlapEstimate overlap_estimate_[3][9];
};

}  // namespace

RefineOutcome RefineScreen(const RasterImage& target, RasterImage& screen,
                           std::span<const Colour> slots, int mode,
                           const RefineProgress& progress, const PixelRect& area) {
  RefineOutcome outcome;
  const ScreenMode* screen_mode = FindScreenMode(mode);
  if (screen_mode == nullptr || screen_mode->kind != ScreenKind::kBitmap ||
      screen.width() != screen_mode->width ||
      screen.height() != kCellsDown || slots.empty() ||
      static_cast<int>(slots.size()) > PaletteTable::kSlots) {
    return outcome;
  }
  const PixelRect whole{0, 0, screen.width(), screen.height()};
  const PixelRect free = area.width > 0 && area.height > 0 ? area : whole;
  if (free.x < 0 || free.y < 0 || free.x + free.width > whole.width ||
      free.y + free.height > whole.height) {
    return outcome;
  }
  outcome.refined = true;
  const int threads = ThreadsToUse(progress.threads);
  Refiner refiner(target, screen, slots, free, threads);
  double reported = 0;
  // Passes visit the pixels near the last changes; once none helps there, one pass over every
  // pixel confirms that none helps anywhere.
  bool every_pixel = true;
  long changes = 0;
  while (outcome.passes < kMaxPasses) {
    // Worked out afresh after many changes, and before the pass that must confirm.
    if (outcome.passes == 0 || every_pixel || changes > static_cast<long>(screen.pixel_count() / 64)) {
      refiner.Restart();
    }
    changes = 0;
    for (int parity = 0; parity < 2 && !outcome.stopped; ++parity) {
      std::array<long, kBands / 2> band_changes{};
      ShareOut(kBands / 2, threads, [&](int i) {
        band_changes[i] = refiner.SearchBand(2 * i + parity, every_pixel);
      });
      for (const long c : band_changes) changes += c;
      // How many passes a screen needs is not known ahead; a guess that only grows and nears
      // 1 as the passes go on, which is what a progress bar needs.
      if (progress.report) {
        reported = std::max(reported, std::min(0.99, (outcome.passes + 0.5 * (parity + 1)) /
                                                         (outcome.passes + 4.0)));
        outcome.stopped = !progress.report(reported);
      }
    }
    ++outcome.passes;
    outcome.changes += changes;
    if (outcome.stopped || (changes == 0 && every_pixel)) break;
    every_pixel = changes == 0;
  }
  refiner.WriteTo(screen, slots);
  if (progress.report && !outcome.stopped) progress.report(1.0);
  return outcome;
}

}  // namespace zarbex
