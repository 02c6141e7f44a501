// The fast path of the remap for the original kernels: the row below is spread into in 16-bit
// lanes a block at a time, interleaved with the serial choices of the row in hand, and two-slot
// modes choose with one linear test. It gives exactly what the general loop gives; a test pins the
// two together.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "convert/dither/remap_engine.h"

namespace zarbex {
namespace {

// Calls f(std::integral_constant<int, i>) for i = 0..N-1, unrolled at compile time.
template <int N, typename F>
constexpr void Unrolled(F&& f) {
  [&]<int... kI>(std::integer_sequence<int, kI...>) {
    (f(std::integral_constant<int, kI>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

constexpr int Clamped(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// A tap as the fast path needs it: its share is (multiplier * e) >> shift, an arithmetic shift
// that floors.
struct FastTap {
  int dx;
  int dy;
  int multiplier;
  int shift;
};

template <std::size_t N>
constexpr std::array<FastTap, N> ToFast(const DiffusionKernel& kernel) {
  std::array<FastTap, N> taps{};
  for (std::size_t t = 0; t < N; ++t) {
    const KernelTap& tap = kernel.taps[t];
    taps[t] = {tap.dx, tap.dy, tap.weight, std::countr_zero(static_cast<unsigned>(kernel.divisor))};
  }
  return taps;
}

constexpr bool FitsTheFastPath(const DiffusionKernel& kernel) {
  return std::has_single_bit(static_cast<unsigned>(kernel.divisor)) &&
         kernel.rounding == ShareRounding::kFloor;
}
static_assert(FitsTheFastPath(kSimpleKernel) && FitsTheFastPath(kFloydSteinbergKernel) &&
              FitsTheFastPath(kSierra24AKernel));

constexpr auto kSimpleFast = ToFast<std::size(kSimpleTaps)>(kSimpleKernel);
constexpr auto kFloydSteinbergFast = ToFast<std::size(kFloydSteinbergTaps)>(kFloydSteinbergKernel);
constexpr auto kSierra24AFast = ToFast<std::size(kSierra24ATaps)>(kSierra24AKernel);

// The channel planes hold 0..255 in 16-bit lanes, so the spreading into the row below runs
// eight or more pixels per vector instruction.
using Lane = std::int16_t;

// Pixels handled together when spreading into the row below; rows are padded to a multiple.
constexpr int kBlock = 16;

// The taps of a kernel that reach the row below, in the order a pixel there receives them:
// from the leftmost source first, which is the tap with the largest dx.
template <const auto& kKernel>
constexpr auto BelowTaps() {
  constexpr int kCount = static_cast<int>(
      std::count_if(kKernel.begin(), kKernel.end(), [](const FastTap& t) { return t.dy == 1; }));
  static_assert(std::all_of(kKernel.begin(), kKernel.end(),
                            [](const FastTap& t) {
                              return (t.dy == 0 && t.dx == 1) || t.dy == 1;
                            }),
                "within a row only the next pixel is unprocessed, and only the next row is kept");
  std::array<FastTap, kCount> taps{};
  int n = 0;
  for (const FastTap& tap : kKernel) {
    if (tap.dy == 1) taps[n++] = tap;
  }
  std::sort(taps.begin(), taps.end(),
            [](const FastTap& a, const FastTap& b) { return a.dx > b.dx; });
  return taps;
}

// The tap to the right, or one that passes nothing when the kernel has none.
template <const auto& kKernel>
constexpr FastTap RightTap() {
  for (const FastTap& tap : kKernel) {
    if (tap.dy == 0) return tap;
  }
  return {1, 0, 0, 0};
}

// How far a tap into the row below reaches sideways; the term rows are padded by this much.
template <const auto& kKernel>
constexpr int Reach() {
  int reach = 0;
  for (const FastTap& tap : kKernel) reach = std::max(reach, tap.dx < 0 ? -tap.dx : tap.dx);
  return reach;
}

// A channel of the pixel in hand is its stored value, 0..255, plus the share from the left,
// which is at most 255 either way; it is clamped only where its value is used, so the table
// loads that depend on it need not wait for the clamp. It is carried as u = value + 255, never
// negative, so it indexes the tables as it stands.
constexpr int kBias = 255;
constexpr int kUnclampedValues = 766;
using Biased = unsigned;

template <const auto& kKernel>
constexpr bool RightShareFitsAByte() {
  constexpr FastTap tap = RightTap<kKernel>();
  return tap.multiplier <= (1 << tap.shift);
}

// For each slot and channel, what a pixel whose channel holds v (0..255) passes on when that
// slot is chosen: the share of the tap to the right (plus the bias, so that adding it to a
// stored value gives the next u), and the error term from which the taps into the row below
// take their shares. The error term is d times the single-precision strength factor, computed
// exactly in double precision and rounded to nearest with ties to even.
template <int N>
struct HandOn {
  HandOn(const SlotSet<N>& slots, const FastTap& right_tap, int strength) {
    const float f = static_cast<float>(strength) / 100.0f;
    int term_of[511];
    for (int d = -255; d <= 255; ++d) term_of[d + 255] = ErrorTerm(d, f);
    for (int s = 0; s < N; ++s) {
      for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 256; ++v) {
          const int t = term_of[v - slots.channel[k][s] + 255];
          term[s][k][v] = static_cast<Lane>(t);
          right[s][k][v] =
              static_cast<std::uint16_t>(((right_tap.multiplier * t) >> right_tap.shift) + kBias);
        }
      }
    }
  }
  std::uint16_t right[N][3][256];
  Lane term[N][3][256];
};

// With two slots the choice is one linear test: slot 1 is nearer exactly when
// |q1|^2 - |q0|^2 - 2 c.(q1 - q0) < 0. Each channel's part of that sum comes from a table, which
// also does the clamping, so the test is three loads and two additions. What the chosen slot
// hands on is then slot 0's value plus, masked, the change to slot 1's.
struct LinearChoice {
  LinearChoice(const SlotSet<2>& slots, const HandOn<2>& hand_on) {
    for (int k = 0; k < 3; ++k) {
      for (int u = 0; u < kUnclampedValues; ++u) {
        const int v = Clamped(u - kBias);
        part[k][u] = v * (slots.weight[k][1] - slots.weight[k][0]) +
                     (k == 0 ? slots.base[1] - slots.base[0] : 0);
        right[k][u] = hand_on.right[0][k][v];
        right_change[k][u] = static_cast<Lane>(hand_on.right[1][k][v] - hand_on.right[0][k][v]);
        term[k][u] = hand_on.term[0][k][v];
        term_change[k][u] = static_cast<Lane>(hand_on.term[1][k][v] - hand_on.term[0][k][v]);
      }
    }
  }
  // All ones when slot 1 is strictly nearer, else zero: the sum is within +-2^18.
  Biased SecondNearer(Biased r, Biased g, Biased b) const {
    return static_cast<Biased>((part[0][r] + part[1][g] + part[2][b]) >> 31);
  }
  int part[3][kUnclampedValues];
  std::uint16_t right[3][kUnclampedValues];
  Lane right_change[3][kUnclampedValues];
  Lane term[3][kUnclampedValues];
  Lane term_change[3][kUnclampedValues];
};

// The working rows: three channel planes for the row in hand and three for the row below, and
// the error terms of the row in hand. Every plane is padded on both sides, so taps that fall
// off the left or right edge read terms of zero (a share of zero changes nothing) and write
// lanes that are never read back. This matches skipping the taps outside the image while
// keeping bounds checks out of the loops.
class WorkingRows {
 public:
  explicit WorkingRows(int width)
      : padded_((width + kBlock - 1) / kBlock * kBlock),
        stride_(padded_ + 2 * kPad),
        store_(9 * static_cast<std::size_t>(stride_), 0) {}
  // Plane k (0..2 red, green, blue) of row 0 or 1, or of the terms (row 2).
  Lane* Plane(int row, int k) {
    return store_.data() + static_cast<std::size_t>(3 * row + k) * stride_ + kPad;
  }
  // Later rows are unpacked as they are spread into.
  void Load(int row, const Colour* pixels, int width) {
    Lane* r = Plane(row, 0);
    Lane* g = Plane(row, 1);
    Lane* b = Plane(row, 2);
    for (int x = 0; x < width; ++x) {
      r[x] = static_cast<Lane>(RedOf(pixels[x]));
      g[x] = static_cast<Lane>(GreenOf(pixels[x]));
      b[x] = static_cast<Lane>(BlueOf(pixels[x]));
    }
  }

  // Wide enough for any kernel's sideways reach, and keeps the planes aligned.
  static constexpr int kPad = kBlock;

 private:
  int padded_;
  int stride_;
  std::vector<Lane> store_;
};

// first, or second where mask is all ones: a select the compiler does not turn into a branch,
// which dithered pixels, jumping between slots, would keep mispredicting.
template <typename T>
T Either(T first, T second, T mask) {
  return first ^ ((first ^ second) & mask);
}

// The serial part of one row: each pixel's slot depends on the share its left neighbour passed
// on, so pixels are taken one at a time. The pixel in hand, with every share it has received,
// is carried in registers; the slot Colours and the error terms are written out.
//
// Once the terms a block of the row below needs are known, after(start of the block) is called:
// the spreading into the row below runs a block behind, interleaved with the choices, so that
// the processor fills the time the choices spend waiting on one another with it.
template <int kReach, int N, typename AfterBlock>
void ChooseRow(const Lane* const current[3], Lane* const terms[3], Colour* out, int width,
               const SlotSet<N>& slots, const HandOn<N>& hand_on,
               [[maybe_unused]] const LinearChoice* linear, AfterBlock&& after) {
  Biased c[3];
  Unrolled<3>([&](auto k) { c[k] = static_cast<Biased>(current[k][0] + kBias); });
  int pending = 0;  // the first block not yet handed to after
  for (int x = 0; x < width; ++x) {
    // A block is complete once the terms of every pixel its taps read from are known.
    if (x == pending + kBlock + kReach) {
      after(pending);
      pending += kBlock;
    }
    if constexpr (N == 2) {
      const Biased second = linear->SecondNearer(c[0], c[1], c[2]);
      out[x] = Either(slots.colour[0], slots.colour[1], second);
      Unrolled<3>([&](auto k) {
        terms[k][x] = static_cast<Lane>(linear->term[k][c[k]] +
                                        (static_cast<Biased>(linear->term_change[k][c[k]]) &
                                         second));
        // The stored value and slot 0's share are added while the choice is still being made.
        c[k] = static_cast<Biased>(current[k][x + 1]) + linear->right[k][c[k]] +
               (static_cast<Biased>(linear->right_change[k][c[k]]) & second);
      });
    } else {
      int v[3];
      Unrolled<3>([&](auto k) { v[k] = Clamped(static_cast<int>(c[k]) - kBias); });
      const int slot = NearestKey<0, N>(slots, v[0], v[1], v[2]) & 7;
      out[x] = slots.colour[slot];
      Unrolled<3>([&](auto k) {
        terms[k][x] = hand_on.term[slot][k][v[k]];
        c[k] = static_cast<Biased>(current[k][x + 1]) + hand_on.right[slot][k][v[k]];
      });
    }
  }
  for (; pending < width; pending += kBlock) after(pending);
}

// The parallel part, for the block of the row below from x on: the pixels are unpacked from the
// image into channel lanes, and every tap into them adds its share of the terms, clamping after
// each addition, in the order the pixels there receive them. The terms up to a block's reach
// beyond it must be known.
template <const auto& kKernel>
void SpreadBelow(const Lane* const terms[3], const Colour* source, int width, int x,
                 Lane* const below[3]) {
  static constexpr auto kTaps = BelowTaps<kKernel>();
  Colour spare[kBlock] = {};
  const Colour* pixels = source + x;
  if (width - x < kBlock) {
    std::copy(pixels, source + width, spare);
    pixels = spare;
  }
  Unrolled<3>([&](auto k) {
    const Lane* term = terms[k] + x;
    Lane lanes[kBlock];
    for (int i = 0; i < kBlock; ++i) lanes[i] = static_cast<Lane>((pixels[i] >> (8 * k)) & 0xFF);
    Unrolled<static_cast<int>(kTaps.size())>([&](auto t) {
      constexpr FastTap tap = kTaps[t];
      // Written in lane-sized steps so the compiler keeps to 16-bit vector lanes: the
      // product is at most 7 * 255 and the sum stays within -255..510.
      for (int i = 0; i < kBlock; ++i) {
        const Lane product = static_cast<Lane>(tap.multiplier * term[i - tap.dx]);
        const Lane sum = static_cast<Lane>(lanes[i] + (product >> tap.shift));
        lanes[i] = std::min<Lane>(std::max<Lane>(sum, 0), 255);
      }
    });
    std::copy(lanes, lanes + kBlock, below[k] + x);
  });
}

template <const auto& kKernel, int N>
void Diffuse(RasterImage& image, const SlotSet<N>& slots, int strength) {
  static_assert(Reach<kKernel>() <= WorkingRows::kPad);
  static_assert(RightShareFitsAByte<kKernel>());
  const auto hand_on = std::make_unique<const HandOn<N>>(slots, RightTap<kKernel>(), strength);
  std::unique_ptr<LinearChoice> linear;
  if constexpr (N == 2) linear = std::make_unique<LinearChoice>(slots, *hand_on);
  const int width = image.width();
  const int height = image.height();
  WorkingRows rows(width);
  Lane* const terms[3] = {rows.Plane(2, 0), rows.Plane(2, 1), rows.Plane(2, 2)};
  rows.Load(0, image.row(0), width);
  int here = 0;
  for (int y = 0; y < height; ++y) {
    const int below = 1 - here;
    const Lane* const current[3] = {rows.Plane(here, 0), rows.Plane(here, 1),
                                    rows.Plane(here, 2)};
    Lane* const next[3] = {rows.Plane(below, 0), rows.Plane(below, 1), rows.Plane(below, 2)};
    const Colour* source_below = y + 1 < height ? image.row(y + 1) : nullptr;
    ChooseRow<Reach<kKernel>()>(
        current, terms, image.row(y), width, slots, *hand_on, linear.get(), [&](int x) {
          if (source_below != nullptr) SpreadBelow<kKernel>(terms, source_below, width, x, next);
        });
    here = below;
  }
}

// Without diffusion every pixel is independent: no pixel waits for its neighbour's choice.
template <int N>
void MapToNearest(RasterImage& image, const SlotSet<N>& slots) {
  Colour* pixels = image.pixels();
  const std::size_t count = image.pixel_count();
  for (std::size_t i = 0; i < count; ++i) {
    const Colour p = pixels[i];
    const int r = RedOf(p), g = GreenOf(p), b = BlueOf(p);
    int best = slots.Distance(0, r, g, b);
    Colour chosen = slots.colour[0];
    Unrolled<N - 1>([&](auto t) {
      constexpr int s = t + 1;
      const int d = slots.Distance(s, r, g, b);
      chosen = d < best ? slots.colour[s] : chosen;
      best = d < best ? d : best;
    });
    pixels[i] = chosen;
  }
}

}  // namespace

bool RemapFast(RasterImage& image, std::span<const Colour> slots, const DitherMethodEntry& method,
               int strength, const RemapOptions& options) {
  if (options.distance.match() != ColourMatch::kClassic) return false;
  const bool left_to_right = options.scan == ScanOrder::kLeftToRight;
  const auto run = [&]<int N>() {
    const SlotSet<N> set(slots.data());
    if (method.kind == MethodKind::kNearest) {
      MapToNearest(image, set);
      return true;
    }
    if (method.kind != MethodKind::kDiffusion || !left_to_right) return false;
    const KernelTap* taps = method.kernel.taps.data();
    if (taps == kSimpleTaps) {
      Diffuse<kSimpleFast>(image, set, strength);
    } else if (taps == kFloydSteinbergTaps) {
      Diffuse<kFloydSteinbergFast>(image, set, strength);
    } else if (taps == kSierra24ATaps) {
      Diffuse<kSierra24AFast>(image, set, strength);
    } else {
      return false;
    }
    return true;
  };
  switch (slots.size()) {
    case 2: return run.template operator()<2>();
    case 4: return run.template operator()<4>();
    case 8: return run.template operator()<8>();
    default: return false;
  }
}

}  // namespace zarbex
