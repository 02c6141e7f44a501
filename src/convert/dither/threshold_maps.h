// Threshold maps for ordered dithering: square tables of ranks 0 .. size*size-1 that tile the
// picture. Bayer maps are made here; the blue-noise map is made at build time by
// make_blue_noise.cpp (void-and-cluster).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "convert/dither/blue_noise_map.h"

namespace zarbex {

struct ThresholdMap {
  int size = 0;                         // the map is size x size
  std::span<const std::uint16_t> ranks;  // row by row
};

// The Bayer map of size 2^k: the map of twice the size is four copies of this one, times 4, plus
// 0, 2 / 3, 1 by quadrant, so that every level spreads its points as evenly as a grid allows.
// So the finest bits of a position decide the most significant part of its rank.
template <int kSize>
constexpr std::array<std::uint16_t, kSize * kSize> BayerRanks() {
  std::array<std::uint16_t, kSize * kSize> ranks{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int rank = 0;
      for (int bit = 1; bit < kSize; bit *= 2) {
        const int quadrant = ((x & bit) ? 1 : 0) ^ ((y & bit) ? 3 : 0);  // 0, 1 / 3, 2
        rank = 4 * rank + (quadrant == 1 ? 2 : quadrant == 2 ? 1 : quadrant);
      }
      ranks[y * kSize + x] = static_cast<std::uint16_t>(rank);
    }
  }
  return ranks;
}

inline constexpr auto kBayer2Ranks = BayerRanks<2>();
inline constexpr auto kBayer4Ranks = BayerRanks<4>();
inline constexpr auto kBayer8Ranks = BayerRanks<8>();

inline constexpr ThresholdMap kBayer2Map{2, kBayer2Ranks};
inline constexpr ThresholdMap kBayer4Map{4, kBayer4Ranks};
inline constexpr ThresholdMap kBayer8Map{8, kBayer8Ranks};
inline constexpr ThresholdMap kBlueNoiseMap{kBlueNoiseSize, kBlueNoiseRanks};

}  // namespace zarbex
