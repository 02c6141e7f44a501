// Writes convert/blue_noise_map.h at build time: a 64 x 64 blue-noise threshold map made by the
// void-and-cluster method. Energies are whole numbers (a Gaussian scaled and rounded), so the map
// is the same on every machine and compiler.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr int kCount = kSize * kSize;
constexpr double kSigma = 1.5;

class Pattern {
 public:
  Pattern() : on_(kCount, false), energy_(kCount, 0), kernel_(kCount) {
    // The Gaussian on the torus, indexed by the offset (dx, dy) taken modulo the size.
    for (int dy = 0; dy < kSize; ++dy) {
      for (int dx = 0; dx < kSize; ++dx) {
        const int wx = dx <= kSize / 2 ? dx : kSize - dx;
        const int wy = dy <= kSize / 2 ? dy : kSize - dy;
        kernel_[dy * kSize + dx] = static_cast<std::int64_t>(
            std::lround(std::exp(-(wx * wx + wy * wy) / (2 * kSigma * kSigma)) * (1 << 24)));
      }
    }
  }

  bool on(int p) const { return on_[p]; }

  void Toggle(int p) {
    const int sign = on_[p] ? -1 : 1;
    on_[p] = !on_[p];
    const int px = p % kSize, py = p / kSize;
    for (int y = 0; y < kSize; ++y) {
      const int dy = (y - py + kSize) % kSize;
      for (int x = 0; x < kSize; ++x) {
        energy_[y * kSize + x] += sign * kernel_[dy * kSize + (x - px + kSize) % kSize];
      }
    }
  }

  // The tightest cluster: the point that is on with the most energy. The first in row order
  // wins ties.
  int TightestCluster() const { return Extreme(true, [](auto a, auto b) { return a > b; }); }
  // The largest void: the point that is off with the least energy.
  int LargestVoid() const { return Extreme(false, [](auto a, auto b) { return a < b; }); }

 private:
  template <typename Better>
  int Extreme(bool want_on, Better better) const {
    int found = -1;
    for (int p = 0; p < kCount; ++p) {
      if (on_[p] != want_on) continue;
      if (found < 0 || better(energy_[p], energy_[found])) found = p;
    }
    return found;
  }

  std::vector<bool> on_;
  std::vector<std::int64_t> energy_;
  std::vector<std::int64_t> kernel_;
};

std::vector<int> VoidAndClusterRanks() {
  // The initial pattern: a tenth of the points, placed by a fixed linear congruential sequence,
  // then moved from their tightest cluster to the largest void until that changes nothing.
  Pattern initial;
  std::uint32_t state = 12345;
  int ones = 0;
  while (ones < kCount / 10) {
    state = state * 1664525u + 1013904223u;
    const int p = static_cast<int>((state >> 8) % kCount);
    if (!initial.on(p)) {
      initial.Toggle(p);
      ++ones;
    }
  }
  for (;;) {
    const int cluster = initial.TightestCluster();
    initial.Toggle(cluster);
    const int gap = initial.LargestVoid();
    initial.Toggle(gap);
    if (gap == cluster) break;
  }

  std::vector<int> ranks(kCount, -1);
  // Ranks below the initial count: take the tightest cluster away, one point at a time.
  Pattern shrinking = initial;
  for (int rank = ones - 1; rank >= 0; --rank) {
    const int p = shrinking.TightestCluster();
    shrinking.Toggle(p);
    ranks[p] = rank;
  }
  // The rest: fill the largest void, one point at a time.
  Pattern growing = initial;
  for (int rank = ones; rank < kCount; ++rank) {
    const int p = growing.LargestVoid();
    growing.Toggle(p);
    ranks[p] = rank;
  }
  return ranks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_blue_noise OUTPUT.h\n");
    return 2;
  }
  const std::vector<int> ranks = VoidAndClusterRanks();
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "// Made at build time by make_blue_noise.cpp: do not edit.\n"
               "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
               "namespace zarbex {\n\ninline constexpr int kBlueNoiseSize = %d;\n"
               "inline constexpr std::array<std::uint16_t, %d> kBlueNoiseRanks = {\n",
               kSize, kCount);
  for (int p = 0; p < kCount; ++p) {
    std::fprintf(out, "%s%d,%s", p % 16 == 0 ? "    " : " ", ranks[p], p % 16 == 15 ? "\n" : "");
  }
  std::fprintf(out, "};\n\n}  // namespace zarbex\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
