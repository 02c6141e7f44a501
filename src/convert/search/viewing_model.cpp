// The display cells and the eye's blur.
//
// The viewer sits at about four times the picture's height, as in front of a monitor or a
// television: the 512 units of height span 14.3 degrees, 36 units a degree. The eye's
// response to lightness falls off with spatial frequency f as exp(-f / 5.17 cycles a degree)
// (Nasanen's model at ordinary screen brightness), which halves at 3.6 cycles a degree; the
// Gaussian that halves there has a spread of 0.052 degrees, 1.9 units, 0.94 cells. Colour is
// resolved about half as finely, 1.9 cells. A mode 0 pixel pair then blends fully, while mode
// 2's wide pixels still show a third of a fine checkerboard, as they do on a real screen.
#include "convert/search/viewing_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zarbex {
namespace {

constexpr double kLightnessSpread = 0.94;  // cells
constexpr double kColourSpread = 1.88;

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

EyeBlur GaussianBlur(double spread) {
  EyeBlur blur{};
  // Cut at 2.6 spreads, where what is left out is a few thousandths of the whole.
  blur.radius = std::min(EyeBlur::kMaxRadius, static_cast<int>(std::ceil(2.6 * spread)));
  double sum = 0;
  for (int k = -blur.radius; k <= blur.radius; ++k) sum += std::exp(-k * k / (2 * spread * spread));
  for (int k = 0; k <= blur.radius; ++k) {
    blur.taps[k] = static_cast<float>(std::exp(-k * k / (2 * spread * spread)) / sum);
  }
  blur.across_normaliser = Normalisers(blur, kCellsAcross);
  blur.down_normaliser = Normalisers(blur, kCellsDown);
  return blur;
}

// One line of the blur across: out[i] from in[i - radius .. i + radius], cells outside
// counting as zero, then times the normaliser when there is one.
void BlurLine(const float* in, float* out, int n, const EyeBlur& blur, const float* normaliser) {
  for (int i = 0; i < n; ++i) {
    float sum = blur.taps[0] * in[i];
    for (int k = 1; k <= blur.radius; ++k) {
      if (i - k >= 0) sum += blur.taps[k] * in[i - k];
      if (i + k < n) sum += blur.taps[k] * in[i + k];
    }
    out[i] = normaliser != nullptr ? sum * normaliser[i] : sum;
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

const EyeBlur& LightnessBlur() {
  static const EyeBlur blur = GaussianBlur(kLightnessSpread);
  return blur;
}

const EyeBlur& ColourBlur() {
  static const EyeBlur blur = GaussianBlur(kColourSpread);
  return blur;
}

DisplayCells ToDisplayCells(const RasterImage& image) {
  DisplayCells cells;
  ToDisplayCells(image, cells);
  return cells;
}

void ToDisplayCells(const RasterImage& image, DisplayCells& cells) {
  const std::vector<Share> across = SharesOf(image.width(), kCellsAcross);
  const std::vector<Share> down = SharesOf(image.height(), kCellsDown);
  for (std::vector<float>* plane : {&cells.r, &cells.g, &cells.b}) plane->assign(kCellCount, 0.0f);
  const std::array<float*, 3> out = cells.planes();
  const std::array<float, 256>& linear = LinearTable();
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

void BlurPlane(const float* in, float* out, const EyeBlur& blur, bool normalised) {
  // Kept between calls, as in the searches' Perceive; every cell is written before it is read.
  thread_local std::vector<float> rows;
  rows.resize(kCellCount);
  for (int y = 0; y < kCellsDown; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kCellsAcross;
    BlurLine(in + at, rows.data() + at, kCellsAcross, blur,
             normalised ? blur.across_normaliser.data() : nullptr);
  }
  // Down the columns a whole row at a time, which keeps to contiguous memory.
  for (int y = 0; y < kCellsDown; ++y) {
    float* target = out + static_cast<std::size_t>(y) * kCellsAcross;
    const auto row = [&](int k) { return rows.data() + static_cast<std::size_t>(k) * kCellsAcross; };
    const float* centre = row(y);
    for (int x = 0; x < kCellsAcross; ++x) target[x] = blur.taps[0] * centre[x];
    for (int k = 1; k <= blur.radius; ++k) {
      const float tap = blur.taps[k];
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
      const float z = blur.down_normaliser[y];
      for (int x = 0; x < kCellsAcross; ++x) target[x] *= z;
    }
  }
}

DisplayCells Perceive(const DisplayCells& cells) {
  DisplayCells seen;
  Perceive(cells, seen);
  return seen;
}

void Perceive(const DisplayCells& cells, DisplayCells& seen) {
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
  BlurPlane(luminance.data(), seen.g.data(), LightnessBlur(), true);
  BlurPlane(red_diff.data(), seen.r.data(), ColourBlur(), true);
  BlurPlane(blue_diff.data(), seen.b.data(), ColourBlur(), true);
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
