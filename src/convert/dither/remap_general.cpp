// The general remap loop: one pass over the image in the method's scan order, serving every row
// of the method table. The working values of the row in hand and of the next two rows (as far as
// a kernel reaches) are kept in channel planes, padded at both ends so that taps falling off the
// left or right edge land where nothing is read back.
//
// Two colour models fill it in. Classic works in 8-bit sRGB with the original arithmetic: an
// error term rounded to nearest, each share rounded on its own as the kernel says, every addition
// clamped to 0..255. Perceptual works in linear light, where light adds up as it does on the
// screen, and chooses the nearest colour by OKLab distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "convert/dither/remap_engine.h"
#include "imaging/colour_space.h"

namespace zarbex {
namespace {

constexpr int kPad = kMaxKernelReach;

// Three planes per row for the rows a kernel can reach (the row in hand and two below), each
// row padded by kPad values on both sides.
template <typename Value>
class RowRing {
 public:
  explicit RowRing(int width)
      : stride_(width + 2 * kPad), store_(3 * 3 * static_cast<std::size_t>(stride_)) {}
  Value* Plane(int y, int k) {
    return store_.data() + static_cast<std::size_t>((y % 3) * 3 + k) * stride_ + kPad;
  }

 private:
  int stride_;
  std::vector<Value> store_;
};

// The ordered threshold of rank r of n: (2r + 1 - n) / 2n, from just above -1/2 to just below
// +1/2, so that a value v of a channel running from 0 to 1 lands above one half at v of the
// places of a map.
double Threshold(int rank, int count) { return (2.0 * rank + 1 - count) / (2.0 * count); }

template <int N>
class ClassicModel {
 public:
  using Value = std::int16_t;

  ClassicModel(std::span<const Colour> slots, int strength) : slots_(slots.data()) {
    const float factor = static_cast<float>(strength) / 100.0f;
    for (int s = 0; s < N; ++s) {
      for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 256; ++v) term_[s][k][v] = ErrorTerm(v - slots_.channel[k][s], factor);
      }
    }
  }

  void Load(const Colour* pixels, int width, Value* const planes[3]) const {
    for (int x = 0; x < width; ++x) {
      planes[0][x] = static_cast<Value>(RedOf(pixels[x]));
      planes[1][x] = static_cast<Value>(GreenOf(pixels[x]));
      planes[2][x] = static_cast<Value>(BlueOf(pixels[x]));
    }
  }

  int Choose(const Value v[3]) const { return NearestKey<0, N>(slots_, v[0], v[1], v[2]) & 7; }
  int ChooseOrdered(const Value v[3]) const { return Choose(v); }
  Colour ColourOf(int slot) const { return slots_.colour[slot]; }

  // Error diffusion: the error term of a channel, and the share a tap passes on from it, added
  // with clamping.
  using Term = int;
  Term ErrorOf(int slot, int k, const Value v[3]) const { return term_[slot][k][v[k]]; }
  class Shares {
   public:
    Shares(const DiffusionKernel& kernel) : table_(kernel.taps.size()) {
      for (std::size_t t = 0; t < kernel.taps.size(); ++t) {
        for (int e = -255; e <= 255; ++e) table_[t][e + 255] = ShareOf(kernel.taps[t].weight, e, kernel);
      }
    }
    static bool Passes(Term e) { return e != 0; }
    void Add(std::size_t tap, Term e, Value& target) const {
      target = static_cast<Value>(std::clamp(target + table_[tap][e + 255], 0, 255));
    }

   private:
    std::vector<std::array<std::int16_t, 511>> table_;
  };

  // Ordered dithering: the threshold of each rank in levels, 255 times the threshold times the
  // strength, floored exactly, added to each channel with clamping.
  std::vector<int> Offsets(int count, int strength) const {
    std::vector<int> offsets(count);
    for (int r = 0; r < count; ++r) {
      const long numerator = static_cast<long>(2 * r + 1 - count) * 255 * strength;
      const long denominator = 200L * count;
      offsets[r] = static_cast<int>(numerator >= 0 ? numerator / denominator
                                                   : -((-numerator + denominator - 1) / denominator));
    }
    return offsets;
  }
  void Offset(Value v[3], int offset) const {
    for (int k = 0; k < 3; ++k) v[k] = static_cast<Value>(std::clamp(v[k] + offset, 0, 255));
  }

 private:
  SlotSet<N> slots_;
  int term_[N][3][256];
};

template <int N>
class PerceptualModel {
 public:
  using Value = float;

  PerceptualModel(std::span<const Colour> slots, int strength)
      : factor_(static_cast<float>(strength) / 100.0f) {
    for (int s = 0; s < N; ++s) {
      colour_[s] = slots[s];
      linear_[s] = ToLinear(slots[s]);
      lab_[s] = ToOkLab(linear_[s]);
    }
  }

  void Load(const Colour* pixels, int width, Value* const planes[3]) const {
    for (int x = 0; x < width; ++x) {
      const LinearRgb c = ToLinear(pixels[x]);
      planes[0][x] = c.r;
      planes[1][x] = c.g;
      planes[2][x] = c.b;
    }
  }

  int Choose(const Value v[3]) const {
    const OkLab lab = ToOkLab(LinearRgb{v[0], v[1], v[2]});
    int best = 0;
    float best_distance = SquaredDistance(lab, lab_[0]);
    for (int s = 1; s < N; ++s) {
      const float d = SquaredDistance(lab, lab_[s]);
      if (d < best_distance) best = s, best_distance = d;
    }
    return best;
  }
  // An ordered threshold is added in linear light, and the nearest colour is taken there too, so
  // that a flat area shows the palette colours in the proportions that give its light (OKLab
  // would take a black pixel with a high threshold for something lighter than black).
  int ChooseOrdered(const Value v[3]) const {
    int best = 0;
    float best_distance = 0;
    for (int s = 0; s < N; ++s) {
      const float dr = v[0] - linear_[s].r, dg = v[1] - linear_[s].g, db = v[2] - linear_[s].b;
      const float d = dr * dr + dg * dg + db * db;
      if (s == 0 || d < best_distance) best = s, best_distance = d;
    }
    return best;
  }
  Colour ColourOf(int slot) const { return colour_[slot]; }

  using Term = float;
  Term ErrorOf(int slot, int k, const Value v[3]) const {
    const float target = k == 0 ? linear_[slot].r : (k == 1 ? linear_[slot].g : linear_[slot].b);
    return (v[k] - target) * factor_;
  }
  class Shares {
   public:
    Shares(const DiffusionKernel& kernel) {
      for (const KernelTap& tap : kernel.taps) {
        weight_.push_back(static_cast<float>(tap.weight) / static_cast<float>(kernel.divisor));
      }
    }
    static bool Passes(Term e) { return e != 0.0f; }
    // A pixel may be carried past what the screen can show, so that the error it stands for is
    // made good by its neighbours rather than lost; the bound only stops a runaway in areas the
    // palette cannot reach.
    void Add(std::size_t tap, Term e, Value& target) const {
      target = std::clamp(target + weight_[tap] * e, -kCarry, 1.0f + kCarry);
    }
    static constexpr float kCarry = 0.5f;

   private:
    std::vector<float> weight_;
  };

  std::vector<float> Offsets(int count, int strength) const {
    std::vector<float> offsets(count);
    for (int r = 0; r < count; ++r) {
      offsets[r] = static_cast<float>(Threshold(r, count) * strength / 100.0);
    }
    return offsets;
  }
  void Offset(Value v[3], float offset) const {
    for (int k = 0; k < 3; ++k) v[k] = std::clamp(v[k] + offset, 0.0f, 1.0f);
  }

 private:
  float factor_;
  Colour colour_[N];
  LinearRgb linear_[N];
  OkLab lab_[N];
};

template <typename Model>
void Diffuse(RasterImage& image, const Model& model, const DiffusionKernel& kernel,
             ScanOrder scan) {
  using Value = typename Model::Value;
  const typename Model::Shares shares(kernel);
  const int width = image.width(), height = image.height();
  RowRing<Value> ring(width);
  const auto planes = [&](int y) {
    return std::array<Value*, 3>{ring.Plane(y, 0), ring.Plane(y, 1), ring.Plane(y, 2)};
  };
  // Rows are unpacked two ahead of the row in hand, before any share reaches them.
  for (int y = 0; y < std::min(height, 3); ++y) model.Load(image.row(y), width, planes(y).data());
  for (int y = 0; y < height; ++y) {
    if (y > 0 && y + 2 < height) model.Load(image.row(y + 2), width, planes(y + 2).data());
    const bool backwards = scan == ScanOrder::kSerpentine && y % 2 == 1;
    // The taps that stay inside the image's rows, with their targets' planes.
    struct Target {
      std::size_t tap;
      int dx;
      std::array<Value*, 3> planes;
    };
    std::vector<Target> targets;
    for (std::size_t t = 0; t < kernel.taps.size(); ++t) {
      const KernelTap& tap = kernel.taps[t];
      if (y + tap.dy < height) targets.push_back({t, backwards ? -tap.dx : tap.dx, planes(y + tap.dy)});
    }
    const std::array<Value*, 3> here = planes(y);
    Colour* out = image.row(y);
    for (int i = 0; i < width; ++i) {
      const int x = backwards ? width - 1 - i : i;
      const Value v[3] = {here[0][x], here[1][x], here[2][x]};
      const int slot = model.Choose(v);
      out[x] = model.ColourOf(slot);
      for (int k = 0; k < 3; ++k) {
        const typename Model::Term e = model.ErrorOf(slot, k, v);
        if (!Model::Shares::Passes(e)) continue;
        for (const Target& target : targets) shares.Add(target.tap, e, target.planes[k][x + target.dx]);
      }
    }
  }
}

template <typename Model>
void Order(RasterImage& image, const Model& model, const ThresholdMap& map, int strength) {
  using Value = typename Model::Value;
  const auto offsets = model.Offsets(map.size * map.size, strength);
  std::vector<Value> row_store(3 * static_cast<std::size_t>(image.width()));
  Value* const planes[3] = {row_store.data(), row_store.data() + image.width(),
                            row_store.data() + 2 * image.width()};
  for (int y = 0; y < image.height(); ++y) {
    model.Load(image.row(y), image.width(), planes);
    const std::uint16_t* ranks = map.ranks.data() + (y % map.size) * map.size;
    Colour* out = image.row(y);
    for (int x = 0; x < image.width(); ++x) {
      Value v[3] = {planes[0][x], planes[1][x], planes[2][x]};
      model.Offset(v, offsets[ranks[x % map.size]]);
      out[x] = model.ColourOf(model.ChooseOrdered(v));
    }
  }
}

template <typename Model>
void MapToNearest(RasterImage& image, const Model& model) {
  using Value = typename Model::Value;
  std::vector<Value> row_store(3 * static_cast<std::size_t>(image.width()));
  Value* const planes[3] = {row_store.data(), row_store.data() + image.width(),
                            row_store.data() + 2 * image.width()};
  for (int y = 0; y < image.height(); ++y) {
    model.Load(image.row(y), image.width(), planes);
    Colour* out = image.row(y);
    for (int x = 0; x < image.width(); ++x) {
      const Value v[3] = {planes[0][x], planes[1][x], planes[2][x]};
      out[x] = model.ColourOf(model.Choose(v));
    }
  }
}

template <typename Model>
void Run(RasterImage& image, const Model& model, const DitherMethodEntry& method, int strength,
         ScanOrder scan) {
  switch (method.kind) {
    case MethodKind::kNearest: MapToNearest(image, model); break;
    case MethodKind::kDiffusion: Diffuse(image, model, method.kernel, scan); break;
    case MethodKind::kOrdered: Order(image, model, method.map, strength); break;
    case MethodKind::kOptimise: break;  // RemapImage runs it, through the diffusions above
  }
}

template <int N>
void RemapWith(RasterImage& image, std::span<const Colour> slots, const DitherMethodEntry& method,
               int strength, const RemapOptions& options) {
  if (options.distance.match() == ColourMatch::kPerceptual) {
    Run(image, PerceptualModel<N>(slots, strength), method, strength, options.scan);
  } else {
    // The model holds tables of a few kilobytes: kept off the stack.
    const auto model = std::make_unique<const ClassicModel<N>>(slots, strength);
    Run(image, *model, method, strength, options.scan);
  }
}

}  // namespace

void RemapGeneral(RasterImage& image, std::span<const Colour> slots,
                  const DitherMethodEntry& method, int strength, const RemapOptions& options) {
  switch (slots.size()) {
    case 2: RemapWith<2>(image, slots, method, strength, options); break;
    case 4: RemapWith<4>(image, slots, method, strength, options); break;
    default: RemapWith<8>(image, slots, method, strength, options); break;
  }
}

}  // namespace zarbex
