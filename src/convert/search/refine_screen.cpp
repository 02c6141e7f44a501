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
#include "convert/search/quality_score.h"
#include "convert/search/share_out.h"
#include "convert/search/viewing_model.h"

namespace zarbex {
namespace {

constexpr int kBandRows = 32;
static_assert(kBandRows > 4 * EyeBlur::kMaxRadiusDown, "bands of one parity must not meet");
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

// Where a pixel of the mode falls among the cells: 1, 2, 4 or 8 whole cells across, one down
// (a cell shared by several pixels is kept general, for grids finer than the cells).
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
// from reach_down rows above to reach_down below. Colour and lightness share the colour blur's
// reach, which is the wider.
struct PixelBlur {
  static constexpr int kMaxCells = 8;
  static constexpr int kMaxSpan = kMaxCells + 2 * EyeBlur::kMaxRadius;
  int reach;       // across
  int reach_down;
  int span;  // positions across
  std::array<float, kMaxSpan> colour_across{}, light_across{};
  std::array<float, 2 * EyeBlur::kMaxRadiusDown + 1> colour_down{}, light_down{};

  PixelBlur(const Footprint& footprint, const ViewingModel& model)
      : reach(model.colour().across.radius),
        reach_down(model.colour().down.radius),
        span(footprint.cells + 2 * model.colour().across.radius) {
    const auto tap = [](const EyeBlur& blur, int k) {
      k = k < 0 ? -k : k;
      return k <= blur.radius ? blur.taps[k] : 0.0f;
    };
    for (int i = 0; i < span; ++i) {
      for (int c = 0; c < footprint.cells; ++c) {
        colour_across[i] += footprint.weight * tap(model.colour().across, i - reach - c);
        light_across[i] += footprint.weight * tap(model.lightness().across, i - reach - c);
      }
    }
    for (int k = -reach_down; k <= reach_down; ++k) {
      colour_down[k + reach_down] = tap(model.colour().down, k);
      light_down[k + reach_down] = tap(model.lightness().down, k);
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
          const PixelRect& area, int threads, const ViewingModel& model)
      : width_(screen.width()),
        area_(area),
        threads_(threads),
        model_(model),
        footprint_(width_),
        blur_(footprint_, model),
        colour_blur_(model.colour()),
        light_blur_(model.lightness()),
        colour_normaliser_(kCellCount),
        light_normaliser_(kCellCount),
        dirty_(static_cast<std::size_t>(width_) * kCellsDown, 1),
        target_seen_(model.Perceive(ToDisplayCells(target))),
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
      colour_normaliser_[c] = colour_blur_.across.normaliser[cx] * colour_blur_.down.normaliser[cy];
      light_normaliser_[c] = light_blur_.across.normaliser[cx] * light_blur_.down.normaliser[cy];
    }
    ToOkLabPlanes(target_seen_.r.data(), target_seen_.g.data(), target_seen_.b.data(), kCellCount,
                  target_lab_);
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
    const DisplayCells seen = model_.Perceive(cells);
    // In OKLab once, for both the measure and, at the start, the metric.
    OkLabPlanes lab;
    ToOkLabPlanes(seen.r.data(), seen.g.data(), seen.b.data(), kCellCount, lab);
    KeepIfNearest(lab);
    std::array<std::vector<float>, 3> colour_part;
    for (auto& plane : colour_part) plane.assign(kCellCount, 0.0f);
    std::vector<float> light_part(kCellCount);
    if (!measured_) MeasureAtStart(seen, lab);
    for (int c = 0; c < kCellCount; ++c) {
      const Vec3 e = {seen.r[c] - target_seen_.r[c], seen.g[c] - target_seen_.g[c],
                      seen.b[c] - target_seen_.b[c]};
      const Vec3 parts = BackParts(c, metric_[c].Times(e), light_part[c]);
      for (int k = 0; k < 3; ++k) colour_part[k][c] = parts[k];
    }
    // The four planes blurred at once, each thread with its own scratch rows.
    std::array<std::vector<float>, 4> blurred;
    ShareOut(4, threads_, [&](int k) {
      blurred[k].resize(kCellCount);
      if (k < 3) {
        BlurPlane(colour_part[k].data(), blurred[k].data(), colour_blur_, false);
      } else {
        BlurPlane(light_part.data(), blurred[k].data(), light_blur_, false);
      }
    });
    for (int c = 0; c < kCellCount; ++c) {
      for (int k = 0; k < 3; ++k) error_[c][k] = blurred[k][c] + kLuminance[k] * blurred[3][c];
    }
  }

  // Each cell's metric, at the screen as seen at the start and weighted by one over its
  // distance there; then every pixel's A.
  void MeasureAtStart(const DisplayCells& seen, const OkLabPlanes& lab) {
    ShareOut(kCellsDown, threads_, [&](int y) {
      for (int c = y * kCellsAcross; c < (y + 1) * kCellsAcross; ++c) {
        const LinearRgb here = seen.at(c);
        const float dl = lab.l[c] - target_lab_.l[c], da = lab.a[c] - target_lab_.a[c],
                    db = lab.b[c] - target_lab_.b[c];
        const float distance = std::sqrt(dl * dl + da * da + db * db);
        metric_[c] = MetricOf(OkLabSlopes(here, kConeFloor));
        metric_[c].Scale(kTypicalDistance / std::max(distance, kWeightFloor));
      }
    });
    PixelMetrics();
    measured_ = true;
  }

  // The quadratic the search lowers is the score's distance only near the picture; where the
  // screen cannot come near (a colour that two slots cannot mix), the two can disagree. So the
  // screen as it stands at each fresh start, and at the end, is measured as the score measures
  // it, and the nearest is what the search gives back.
  void KeepIfNearest(const OkLabPlanes& lab) {
    const double distance = SumOfDistances(lab, target_lab_);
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
    const int i = cx - footprint_.FirstCell(x) + blur_.reach, j = cy - y + blur_.reach_down;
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
    const int rd = blur_.reach_down + widen;
    return {std::max(0, first - r), std::min(kCellsAcross, first + footprint_.cells + r),
            std::max(0, y - rd), std::min(kCellsDown, y + rd + 1)};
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
      for (int j = 0; j < 2 * blur_.reach_down + 1; ++j) {
        if (j - dcy >= 0 && j - dcy <= 2 * blur_.reach_down) sum += p[j] * q[j - dcy];
      }
      return sum;
    };
    for (int dcy = -1; dcy <= 1; ++dcy) {
      for (int dcx = -kMaxStep; dcx <= kMaxStep; ++dcx) {
        const float cc = across(blur_.colour_across, blur_.colour_across, dcx) *
                         down(blur_.colour_down, blur_.colour_down, dcy);
        const float cl = across(blur_.colour_across, blur_.light_across, dcx) *
                             down(blur_.colour_down, blur_.light_down, dcy) +
                         across(blur_.light_across, blur_.colour_across, dcx) *
                             down(blur_.light_down, blur_.colour_down, dcy);
        const float ll = across(blur_.light_across, blur_.light_across, dcx) *
                         down(blur_.light_down, blur_.light_down, dcy);
        overlap_estimate_[dcy + 1][dcx + kMaxStep] = {cc, cl - 2 * cc, ll - cl + cc};
      }
    }
  }

  // A = sum over cells of K'MK for the pixel's K = a I + (l - a) 1 w', for every pixel at once.
  // With a = colour and l = light (each an across tap times a down tap times the cell's
  // normaliser), every term is a field of the cells' metrics and normalisers blurred by a
  // product of kernels: colour by colour, colour by lightness, lightness by lightness. So two
  // passes of a few taps each, across then down, rather than a whole window for each pixel.
  void PixelMetrics() {
    // The fields: the colour-only metric (6), the mixed term's parts (3 + 3) and the grey
    // term's (3 single planes), by the kernel that blurs them.
    constexpr int kColourOnly = 0, kMixedCC = 6, kGreyCC = 9, kMixedCL = 10, kGreyCL = 13,
                  kGreyLL = 14, kFields = 15;
    const auto kernel_of = [](int f) { return f < kMixedCL ? 0 : (f < kGreyLL ? 1 : 2); };
    std::array<std::array<float, PixelBlur::kMaxSpan>, 3> across_taps{};
    std::array<std::array<float, 2 * EyeBlur::kMaxRadiusDown + 1>, 3> down_taps{};
    for (int i = 0; i < blur_.span; ++i) {
      const float a = blur_.colour_across[i], l = blur_.light_across[i];
      across_taps[0][i] = a * a, across_taps[1][i] = a * l, across_taps[2][i] = l * l;
    }
    const int rows = 2 * blur_.reach_down + 1;
    for (int j = 0; j < rows; ++j) {
      const float a = blur_.colour_down[j], l = blur_.light_down[j];
      down_taps[0][j] = a * a, down_taps[1][j] = a * l, down_taps[2][j] = l * l;
    }
    const std::size_t plane = static_cast<std::size_t>(width_) * kCellsDown;
    std::vector<float> across(kFields * plane);
    ShareOut(kCellsDown, threads_, [&](int y) {
      std::vector<float> field(kFields * kCellsAcross);
      for (int cx = 0; cx < kCellsAcross; ++cx) {
        const int c = y * kCellsAcross + cx;
        const float zc = colour_normaliser_[c], zl = light_normaliser_[c];
        const float cc = zc * zc, cl = zc * zl, ll = zl * zl;
        const Metric& m = metric_[c];
        const Vec3 m1 = m.Times({1, 1, 1});
        const float g = m.OfGrey();
        const float values[kFields] = {cc * m.xx, cc * m.xy, cc * m.xz, cc * m.yy, cc * m.yz,
                                       cc * m.zz, cc * m1[0], cc * m1[1], cc * m1[2], cc * g,
                                       cl * m1[0], cl * m1[1], cl * m1[2], cl * g, ll * g};
        for (int f = 0; f < kFields; ++f) field[f * kCellsAcross + cx] = values[f];
      }
      for (int x = 0; x < width_; ++x) {
        const int from_cell = footprint_.FirstCell(x) - blur_.reach;
        const int i_from = std::max(0, -from_cell);
        const int i_to = std::min(blur_.span, kCellsAcross - from_cell);
        for (int f = 0; f < kFields; ++f) {
          const float* taps = across_taps[kernel_of(f)].data();
          const float* in = field.data() + f * kCellsAcross + from_cell;
          float sum = 0;
          for (int i = i_from; i < i_to; ++i) sum += taps[i] * in[i];
          across[f * plane + Index(x, y)] = sum;
        }
      }
    });
    ShareOut(kCellsDown, threads_, [&](int y) {
      const int j_from = std::max(0, blur_.reach_down - y);
      const int j_to = std::min(rows, kCellsDown - y + blur_.reach_down);
      for (int x = 0; x < width_; ++x) {
        float total[kFields];
        for (int f = 0; f < kFields; ++f) {
          const float* taps = down_taps[kernel_of(f)].data();
          float sum = 0;
          for (int j = j_from; j < j_to; ++j) {
            sum += taps[j] * across[f * plane + Index(x, y - blur_.reach_down + j)];
          }
          total[f] = sum;
        }
        const Vec3 mixed = {total[kMixedCL] - total[kMixedCC], total[kMixedCL + 1] - total[kMixedCC + 1],
                            total[kMixedCL + 2] - total[kMixedCC + 2]};
        const float grey = total[kGreyLL] - 2 * total[kGreyCL] + total[kGreyCC];
        // colour_only + mixed w' + w mixed' + grey w w'.
        const auto& w3 = kLuminance;
        Metric& a_total = pixel_metric_[Index(x, y)];
        a_total = {total[kColourOnly], total[kColourOnly + 1], total[kColourOnly + 2],
                   total[kColourOnly + 3], total[kColourOnly + 4], total[kColourOnly + 5]};
        a_total.xx += 2 * mixed[0] * w3[0] + grey * w3[0] * w3[0];
        a_total.yy += 2 * mixed[1] * w3[1] + grey * w3[1] * w3[1];
        a_total.zz += 2 * mixed[2] * w3[2] + grey * w3[2] * w3[2];
        a_total.xy += mixed[0] * w3[1] + w3[0] * mixed[1] + grey * w3[0] * w3[1];
        a_total.xz += mixed[0] * w3[2] + w3[0] * mixed[2] + grey * w3[0] * w3[2];
        a_total.yz += mixed[1] * w3[2] + w3[1] * mixed[2] + grey * w3[1] * w3[2];
      }
    });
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
    // What a move to each slot's light costs here, worked out once for the change and every
    // swap: the pixel's own part, and the metric's parts for the overlap's estimate.
    const Metric& m = metric_[y * kCellsAcross + footprint_.FirstCell(x)];
    const float m_grey = m.OfGrey();
    struct Move {
      Vec3 d;
      float own, quadratic, summed, yd;
    };
    std::array<Move, PaletteTable::kSlots> moves;
    float best = -kMinGain;
    int to_slot = -1;
    for (int s = 0; s < static_cast<int>(light_.size()); ++s) {
      if (light_[s] == mine) continue;
      Move& move = moves[s];
      move.d = {light_[s][0] - mine[0], light_[s][1] - mine[1], light_[s][2] - mine[2]};
      move.own = 2 * Dot(move.d, g) + a.Quadratic(move.d);
      move.quadratic = m.Quadratic(move.d);
      move.summed = Sum(m.Times(move.d));
      move.yd = Dot(kLuminance, move.d);
      if (move.own < best) best = move.own, to_slot = s;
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
        const int theirs = slot_[Index(nx, ny)];
        if (light_[theirs] == mine) continue;
        const Move& move = moves[theirs];
        const float apart = move.own - 2 * Dot(move.d, PixelError(nx, ny)) +
                            pixel_metric_[Index(nx, ny)].Quadratic(move.d);
        const OverlapEstimate& o =
            overlap_estimate_[dy + 1][footprint_.FirstCell(nx) - footprint_.FirstCell(x) + kMaxStep];
        const float estimate = o.colour * move.quadratic + o.mixed * move.yd * move.summed +
                               o.light * move.yd * move.yd * m_grey;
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
    const int r = blur_.reach, rd = blur_.reach_down, first = footprint_.FirstCell(x);
    const int x0 = first - 2 * r, y0 = y - 2 * rd;
    const int rows = 4 * rd + 1, cols = footprint_.cells + 4 * r;
    // Whole vectors of four floats; the columns past cols are worked out and never written.
    const int wide = (cols + 3) & ~3;
    const int padded = wide + 2 * r;
    float part[4][kNearRows][kPaddedCols];  // colour parts 0..2, lightness part 3
    const Window inner = BlurWindow(x, y, 0);
    for (int row = 0; row <= 2 * rd; ++row) {
      const int cy = y - rd + row;
      for (int col = 0; col < padded; ++col) {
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
    float across[4][kNearRows][kFarCols];
    for (int k = 0; k < 4; ++k) {
      const EyeBlur& blur = k < 3 ? colour_blur_.across : light_blur_.across;
      for (int row = 0; row <= 2 * rd; ++row) {
        float* out = across[k][row];
        const float* in = part[k][row] + r;
        for (int col = 0; col < wide; ++col) out[col] = blur.taps[0] * in[col];
        for (int t = 1; t <= blur.radius; ++t) {
          const float tap = blur.taps[t];
          for (int col = 0; col < wide; ++col) out[col] += tap * (in[col - t] + in[col + t]);
        }
      }
    }
    for (int row = 0; row < rows; ++row) {
      const int cy = y0 + row;
      if (cy < 0 || cy >= kCellsDown) continue;
      float down[4][kFarCols];
      for (int k = 0; k < 4; ++k) {
        const EyeBlur& blur = k < 3 ? colour_blur_.down : light_blur_.down;
        std::fill(down[k], down[k] + wide, 0.0f);
        // Near row n lies rd + n - row rows from this one.
        const int n_from = std::max(0, row - rd - blur.radius);
        const int n_to = std::min(2 * rd, row - rd + blur.radius);
        for (int n = n_from; n <= n_to; ++n) {
          const float tap = blur.taps[std::abs(row - rd - n)];
          const float* in = across[k][n];
          for (int col = 0; col < wide; ++col) down[k][col] += tap * in[col];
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
  static constexpr int kNearRows = 2 * EyeBlur::kMaxRadiusDown + 1;
  static constexpr int kFarCols = PixelBlur::kMaxCells + 4 * EyeBlur::kMaxRadius;
  static_assert(kFarCols % 4 == 0, "whole vectors of four floats");
  static constexpr int kPaddedCols = kFarCols + 2 * EyeBlur::kMaxRadius;
  // The farthest a neighbour's first cell lies from the pixel's.
  static constexpr int kMaxStep = PixelBlur::kMaxCells;

  int width_;
  PixelRect area_;  // the pixels that may change
  int threads_;
  const ViewingModel& model_;
  Footprint footprint_;
  PixelBlur blur_;
  const PlaneBlur& colour_blur_;
  const PlaneBlur& light_blur_;
  std::vector<float> colour_normaliser_, light_normaliser_;  // a cell's, for either blur
  // Pixels to visit: set where something changed near them since they were last tried.
  std::vector<std::uint8_t> dirty_;
  DisplayCells target_seen_;
  OkLabPlanes target_lab_;
  std::vector<Metric> metric_;        // a cell's weighted metric, at the start as seen
  bool measured_ = false;             // metric_ and pixel_metric_ are made
  std::vector<Metric> pixel_metric_;  // a pixel's A
  std::vector<Vec3> light_;           // the slots' linear light
  std::vector<std::uint8_t> slot_;    // each pixel's slot
  std::vector<Vec3> error_;           // the error carried back to each cell: g
  // The screen nearest the picture by the score's measure so far, and its summed distance.
  std::vector<std::uint8_t> nearest_slot_;
  double nearest_distance_ = 0;
  // By the neighbour's first cell relative to the pixel's: down -1..1, across -8..8.
  OverlapEstimate overlap_estimate_[3][2 * kMaxStep + 1];
};

}  // namespace

RefineOutcome RefineScreen(const RasterImage& target, RasterImage& screen,
                           std::span<const Colour> slots, int mode,
                           const RefineProgress& progress, const PixelRect& area,
                           const ViewingModel& model) {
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
  Refiner refiner(target, screen, slots, free, threads, model);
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
