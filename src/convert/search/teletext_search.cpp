// The row search for teletext pictures.
//
// The cost of a cell. A cell drawn in foreground f on background b with coverage M (the part
// of each viewing cell its lit dots cover) shows b + (f - b) M in linear light. The viewing
// model sees luminance blurred finely and the colour differences more widely, by the spreads of
// its viewing distance; here each cell is seen on its own (its blur normalised within the
// cell), and the error is the squared distance between the cell and the picture as seen,
// weighted by how far OKLab moves for a change of light at the cell's mean colour, and by a
// weight for each viewing cell. A graphic's coverage is the sum of its sixels' coverages, so
// its error is a quadratic in which sixels are lit: sums over sixels and pairs of sixels,
// worked out once a cell, give all 64 graphics in every pair of colours.
//
// The walk. A state is (foreground or alphanumerics, background, separated, hold, held
// graphic); a graphics character moves to the state with that graphic held, a control code
// to the state it sets, and shows a space or, under hold, the held graphic. Only the best way
// into each state is kept, cell by cell, so the row found is the best of all rows.
//
// Two passes. The score sums OKLab distances, while the walk sums squares of distances
// measured along OKLab's slopes at the picture: near for small errors, far off for the large
// ones teletext must make (towards black OKLab's slope is far steeper than at the picture).
// So a row is searched once with every weight 1, and again with each viewing cell weighted by
// its distance over its square in the first row found, which makes the second walk's sum the
// score's sum near that row (a step of iteratively reweighted least squares). Measured on
// everyday photos, a third pass gains nothing.
#include "convert/search/teletext_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "convert/machine/screen_mode.h"
#include "convert/machine/teletext_text.h"
#include "convert/search/share_out.h"
#include "convert/search/viewing_model.h"
#include "imaging/colour_space.h"

namespace zarbex {
namespace {

constexpr int kCellArea = kTeletextCellColumns * kTeletextCellRows;
// OKLab's slope grows without bound towards black; below about code value 10 the metric stops
// growing, as the eye's does in a lit room.
constexpr float kConeFloor = 0.003f;
constexpr float kNone = std::numeric_limits<float>::infinity();
constexpr int kPasses = 2;
// Distances below a fiftieth of black to white weigh no more than at it.
constexpr float kWeightFloor = 0.02f;

using Vec3 = std::array<float, 3>;
using Plane = std::array<float, kCellArea>;  // row by row
using Matrix3 = std::array<Vec3, 3>;

// Channel 0 is luminance, blurred as lightness; 1 and 2 the red and blue differences from it,
// blurred as colour (as Perceive splits them).
constexpr int kBlurOf[3] = {0, 1, 1};
enum Blur { kLightness = 0, kColour = 1 };

Vec3 Opponent(const LinearRgb& c) {
  const float y = kLuminance[0] * c.r + kLuminance[1] * c.g + kLuminance[2] * c.b;
  return {y, c.r - y, c.b - y};
}

// A blur kept inside one character cell: each axis a matrix, each row normalised.
struct CellBlur {
  std::array<std::array<float, kTeletextCellColumns>, kTeletextCellColumns> across{};
  std::array<std::array<float, kTeletextCellRows>, kTeletextCellRows> down{};
};

template <std::size_t N>
void FillAxis(std::array<std::array<float, N>, N>& axis, const EyeBlur& blur) {
  for (int x = 0; x < static_cast<int>(N); ++x) {
    float sum = 0;
    for (int u = 0; u < static_cast<int>(N); ++u) {
      const int k = std::abs(x - u);
      axis[x][u] = k <= blur.radius ? blur.taps[k] : 0.0f;
      sum += axis[x][u];
    }
    for (float& w : axis[x]) w /= sum;
  }
}

CellBlur MakeCellBlur(const EyeBlur& blur) {
  CellBlur cell;
  FillAxis(cell.across, blur);
  FillAxis(cell.down, blur);
  return cell;
}

Plane Apply(const CellBlur& blur, const Plane& in) {
  Plane across{}, out{};
  for (int y = 0; y < kTeletextCellRows; ++y) {
    for (int x = 0; x < kTeletextCellColumns; ++x) {
      float sum = 0;
      for (int u = 0; u < kTeletextCellColumns; ++u) {
        sum += blur.across[x][u] * in[y * kTeletextCellColumns + u];
      }
      across[y * kTeletextCellColumns + x] = sum;
    }
  }
  for (int y = 0; y < kTeletextCellRows; ++y) {
    for (int w = 0; w < kTeletextCellRows; ++w) {
      const float tap = blur.down[y][w];
      if (tap == 0) continue;
      for (int x = 0; x < kTeletextCellColumns; ++x) {
        out[y * kTeletextCellColumns + x] += tap * across[w * kTeletextCellColumns + x];
      }
    }
  }
  return out;
}

float Dot(const Plane& a, const Plane& b) {
  float sum = 0;
  for (int v = 0; v < kCellArea; ++v) sum += a[v] * b[v];
  return sum;
}

// The part of each viewing cell that a cell's lit half-dots cover. A viewing cell is 1.5
// half-dots wide and two lines high.
template <typename LineOf>
Plane Coverage(const LineOf& line_of) {
  Plane coverage{};
  for (int vy = 0; vy < kTeletextCellRows; ++vy) {
    for (int half = 0; half < 2; ++half) {
      const unsigned lit = line_of(2 * vy + half);
      for (int vx = 0; vx < kTeletextCellColumns; ++vx) {
        const int j = 3 * (vx / 2);
        // Even viewing cells take half-dot j whole and half of j + 1; odd ones the other half
        // of j + 1 and j + 2 whole.
        const float part = vx % 2 == 0 ? ((lit >> j) & 1) + 0.5f * ((lit >> (j + 1)) & 1)
                                       : 0.5f * ((lit >> (j + 1)) & 1) + ((lit >> (j + 2)) & 1);
        coverage[vy * kTeletextCellColumns + vx] += part / 3.0f;
      }
    }
  }
  return coverage;
}

// What every cell shares: the blurs, each sixel's coverage as seen, and the sums over pairs
// of sixels that give a graphic's quadratic term.
struct Model {
  std::array<CellBlur, 2> blur;
  Plane seen_sixel[2][2][6];  // [separated][blur][sixel]
  std::array<Vec3, 8> colours;

  // The eye's blurs down the display are between cells 2 units tall; the grid's cells are 2
  // units square, so they serve across as well.
  explicit Model(const ViewingModel& eye) {
    blur = {MakeCellBlur(eye.lightness().down), MakeCellBlur(eye.colour().down)};
    for (int k = 0; k < 8; ++k) colours[k] = Opponent(ToLinear(FixedColours[k]));
    for (int sep = 0; sep < 2; ++sep) {
      const TeletextSet set = sep ? TeletextSet::kSeparated : TeletextSet::kContiguous;
      for (int s = 0; s < 6; ++s) {
        const std::uint8_t character = GraphicsCharacter(1u << s);
        const Plane coverage =
            Coverage([&](int line) { return TeletextGlyphLine(character, set, line); });
        for (int b = 0; b < 2; ++b) seen_sixel[sep][b][s] = Apply(blur[b], coverage);
      }
    }
  }
};

// The metric in opponent channels: how far OKLab moves, squared, for a change of light there.
Matrix3 MetricAt(const LinearRgb& colour) {
  const std::array<OkLab, 3> slopes = OkLabSlopes(colour, kConeFloor);
  // Linear red, green and blue per opponent channel: r = y + dr, b = y + db, and g keeps the
  // luminance.
  const float g_of_dr = -kLuminance[0] / kLuminance[1];
  const float g_of_db = -kLuminance[2] / kLuminance[1];
  const float rgb_of[3][3] = {{1, 1, 0}, {1, g_of_dr, g_of_db}, {1, 0, 1}};  // [rgb][opponent]
  float lab_of[3][3];                                                        // [lab][opponent]
  for (int j = 0; j < 3; ++j) {
    float l = 0, a = 0, b = 0;
    for (int k = 0; k < 3; ++k) {
      l += slopes[k].l * rgb_of[k][j];
      a += slopes[k].a * rgb_of[k][j];
      b += slopes[k].b * rgb_of[k][j];
    }
    lab_of[0][j] = l, lab_of[1][j] = a, lab_of[2][j] = b;
  }
  Matrix3 metric{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int m = 0; m < 3; ++m) metric[i][j] += lab_of[m][i] * lab_of[m][j];
    }
  }
  return metric;
}

Vec3 Times(const Matrix3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

float DotVec(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The six distinct entries of a symmetric 3 x 3 matrix, and their places in it.
constexpr int kEntries = 6;
constexpr int kEntryRow[kEntries] = {0, 0, 0, 1, 1, 2};
constexpr int kEntryColumn[kEntries] = {0, 1, 2, 1, 2, 2};

// One character cell of the picture, as the costs need it. Each viewing cell has its own
// metric: OKLab's slopes at the picture's colour there, as seen.
struct CellTarget {
  std::array<Plane, 3> seen;  // each opponent channel blurred by its own blur
  std::array<Matrix3, kCellArea> metric;
  float constant = 0;    // sum of seen . metric . seen
  Vec3 metric_seen{};    // sum of metric . seen
  Matrix3 metric_sum{};  // sum of metric
  // [separated][colour channel c][channel d][sixel]: sum of metric[c][d] times sixel s seen
  // through channel d's blur; and [separated][d][sixel]: the same for (seen . metric)[d].
  float metric_sixel[2][3][3][6]{};
  float seen_sixel[2][3][6]{};
  // [separated][entry][s][t]: sum of metric[c][d] times sixel s seen through c's blur and
  // sixel t through d's, for the entry (c, d); symmetric in s and t once the two are added.
  float pair[2][kEntries][6][6]{};
};

LinearRgb FromOpponent(const Vec3& o) {
  const float r = o[0] + o[1], b = o[0] + o[2];
  const float g = (o[0] - kLuminance[0] * r - kLuminance[2] * b) / kLuminance[1];
  return {std::max(r, 0.0f), std::max(g, 0.0f), std::max(b, 0.0f)};
}

// `weights`, when given, scales each viewing cell's metric (the search's second pass).
CellTarget PrepareCell(const RasterImage& picture, int row, int column, const Model& model,
                       const Plane* weights = nullptr) {
  CellTarget cell;
  std::array<Plane, 3> opponent{};
  for (int vy = 0; vy < kTeletextCellRows; ++vy) {
    const Colour* line = picture.row(row * kTeletextCellRows + vy) + column * kTeletextCellColumns;
    for (int vx = 0; vx < kTeletextCellColumns; ++vx) {
      const Vec3 o = Opponent(ToLinear(line[vx]));
      for (int c = 0; c < 3; ++c) opponent[c][vy * kTeletextCellColumns + vx] = o[c];
    }
  }
  Vec3 mean{};
  for (int c = 0; c < 3; ++c) {
    cell.seen[c] = Apply(model.blur[kBlurOf[c]], opponent[c]);
    for (float t : cell.seen[c]) mean[c] += t / kCellArea;
  }
  const Matrix3 base = MetricAt(FromOpponent(mean));
  std::array<Plane, 3> weighted{};  // (seen . metric)[d] at each viewing cell
  for (int v = 0; v < kCellArea; ++v) {
    const Vec3 t = {cell.seen[0][v], cell.seen[1][v], cell.seen[2][v]};
    Matrix3 m = base;
    if (weights != nullptr) {
      for (Vec3& line : m) {
        for (float& entry : line) entry *= (*weights)[v];
      }
    }
    cell.metric[v] = m;
    const Vec3 mt = Times(m, t);
    cell.constant += DotVec(t, mt);
    for (int c = 0; c < 3; ++c) {
      cell.metric_seen[c] += mt[c];
      weighted[c][v] = mt[c];
      for (int d = 0; d < 3; ++d) cell.metric_sum[c][d] += m[c][d];
    }
  }
  for (int sep = 0; sep < 2; ++sep) {
    for (int s = 0; s < 6; ++s) {
      for (int d = 0; d < 3; ++d) {
        const Plane& q = model.seen_sixel[sep][kBlurOf[d]][s];
        cell.seen_sixel[sep][d][s] = Dot(weighted[d], q);
        for (int c = 0; c < 3; ++c) {
          float sum = 0;
          for (int v = 0; v < kCellArea; ++v) sum += cell.metric[v][c][d] * q[v];
          cell.metric_sixel[sep][c][d][s] = sum;
        }
      }
    }
    for (int e = 0; e < kEntries; ++e) {
      const int c = kEntryRow[e], d = kEntryColumn[e];
      for (int s = 0; s < 6; ++s) {
        // The metric entry times sixel s through c's blur, once for every t.
        Plane ms;
        const Plane& qs = model.seen_sixel[sep][kBlurOf[c]][s];
        for (int v = 0; v < kCellArea; ++v) ms[v] = cell.metric[v][c][d] * qs[v];
        for (int t = 0; t < 6; ++t) {
          cell.pair[sep][e][s][t] = Dot(ms, model.seen_sixel[sep][kBlurOf[d]][t]);
        }
      }
    }
  }
  return cell;
}

// The error of every graphic in every pair of colours, and of a blank cell, for one cell.
struct CostTable {
  float graphic[2][8][8][64];  // [separated][foreground][background][pattern]
  float blank[8];              // [background]
};

void FillCosts(const CellTarget& cell, const Model& model, bool separated, CostTable& costs) {
  // The quadratic's parts for every pattern: [separated][entry][pattern], each the sum over
  // pairs of its lit sixels, built a sixel at a time.
  float quadratic[2][kEntries][64];
  for (int sep = 0; sep < (separated ? 2 : 1); ++sep) {
    for (int e = 0; e < kEntries; ++e) {
      const float(*pair)[6] = cell.pair[sep][e];
      quadratic[sep][e][0] = 0;
      for (int p = 1; p < 64; ++p) {
        const int s = std::countr_zero(static_cast<unsigned>(p));
        const int rest = p & (p - 1);
        float sum = quadratic[sep][e][rest] + pair[s][s];
        for (int t = s + 1; t < 6; ++t) {
          if (rest >> t & 1) sum += pair[s][t] + pair[t][s];
        }
        quadratic[sep][e][p] = sum;
      }
    }
  }
  for (int b = 0; b < 8; ++b) {
    const Vec3& back = model.colours[b];
    const float blank = DotVec(back, Times(cell.metric_sum, back)) -
                        2 * DotVec(back, cell.metric_seen) + cell.constant;
    costs.blank[b] = blank;
    for (int sep = 0; sep < (separated ? 2 : 1); ++sep) {
      // The linear part per channel and sixel, before the colour difference multiplies it.
      float towards[3][6];
      for (int d = 0; d < 3; ++d) {
        for (int s = 0; s < 6; ++s) {
          float sum = -cell.seen_sixel[sep][d][s];
          for (int c = 0; c < 3; ++c) sum += back[c] * cell.metric_sixel[sep][c][d][s];
          towards[d][s] = 2 * sum;
        }
      }
      for (int f = 1; f < 8; ++f) {
        const Vec3& fore = model.colours[f];
        const Vec3 d = {fore[0] - back[0], fore[1] - back[1], fore[2] - back[2]};
        float linear[6];
        for (int s = 0; s < 6; ++s) {
          linear[s] = d[0] * towards[0][s] + d[1] * towards[1][s] + d[2] * towards[2][s];
        }
        float weight[kEntries];
        for (int e = 0; e < kEntries; ++e) {
          weight[e] =
              d[kEntryRow[e]] * d[kEntryColumn[e]] * (kEntryRow[e] == kEntryColumn[e] ? 1 : 2);
        }
        float subset[64];
        subset[0] = 0;
        for (int p = 1; p < 64; ++p) {
          subset[p] = subset[p & (p - 1)] + linear[std::countr_zero(static_cast<unsigned>(p))];
        }
        float* out = costs.graphic[sep][f][b];
        for (int p = 0; p < 64; ++p) {
          float q = 0;
          for (int e = 0; e < kEntries; ++e) q += weight[e] * quadratic[sep][e][p];
          out[p] = blank + subset[p] + q;
        }
      }
    }
  }
}

// One cell as drawn, as seen: its light at each viewing cell, in the model's planes.
using SeenCell = std::array<Vec3, kCellArea>;

SeenCell SeenOf(const TeletextCell& drawn, const Model& model) {
  const Plane coverage = Coverage([&](int line) { return TeletextCellLine(drawn, line); });
  const Vec3& back = model.colours[drawn.background & 7];
  const Vec3& fore = model.colours[drawn.foreground & 7];
  std::array<Plane, 2> seen_cover = {Apply(model.blur[0], coverage),
                                     Apply(model.blur[1], coverage)};
  SeenCell seen;
  for (int v = 0; v < kCellArea; ++v) {
    for (int c = 0; c < 3; ++c) {
      seen[v][c] = back[c] + (fore[c] - back[c]) * seen_cover[kBlurOf[c]][v];
    }
  }
  return seen;
}

// The error of one cell as drawn at each viewing cell: what the costs above stand for.
Plane ErrorsOf(const SeenCell& shown, const CellTarget& cell) {
  Plane errors;
  for (int v = 0; v < kCellArea; ++v) {
    Vec3 e;
    for (int c = 0; c < 3; ++c) e[c] = shown[v][c] - cell.seen[c][v];
    errors[v] = DotVec(e, Times(cell.metric[v], e));
  }
  return errors;
}

// The distance in OKLab at each viewing cell between the cell as drawn and the picture, both
// as seen: what the score measures, where the error above is its square near the picture.
Plane DistancesOf(const SeenCell& shown, const CellTarget& cell) {
  Plane distances;
  for (int v = 0; v < kCellArea; ++v) {
    Vec3 meant;
    for (int c = 0; c < 3; ++c) meant[c] = cell.seen[c][v];
    distances[v] =
        std::sqrt(SquaredDistance(ToOkLab(FromOpponent(shown[v])), ToOkLab(FromOpponent(meant))));
  }
  return distances;
}

double CellError(const TeletextCell& drawn, const CellTarget& cell, const Model& model) {
  double error = 0;
  for (float e : ErrorsOf(SeenOf(drawn, model), cell)) error += e;
  return error;
}

// The search's states: the group (foreground 1..7, or 0 for the white alphanumerics a row
// starts in; background; separated; hold) and the held graphic (0 for none, or its pattern,
// plus 64 when it was drawn separated).
constexpr int kGroups = 8 * 8 * 2 * 2;
constexpr int kHeld = 128;
constexpr int kStates = kGroups * kHeld;

constexpr int GroupOf(int fg, int bg, int sep, int hold) {
  return ((fg * 8 + bg) * 2 + sep) * 2 + hold;
}

struct Alphabet {
  std::vector<std::uint8_t> patterns;  // the blank first
  std::vector<std::uint8_t> codes;     // with bit 7 set, as a page is written
  bool separated = false;
};

Alphabet AlphabetOf(const TeletextOptions& options, const TeletextAlphabet& narrowed) {
  Alphabet alphabet;
  alphabet.patterns.push_back(0);
  if (narrowed.patterns.empty()) {
    for (int p = 1; p < 64; ++p) alphabet.patterns.push_back(static_cast<std::uint8_t>(p));
  } else {
    for (std::uint8_t p : narrowed.patterns) {
      if (p != 0 && p < 64 &&
          std::find(alphabet.patterns.begin(), alphabet.patterns.end(), p) ==
              alphabet.patterns.end()) {
        alphabet.patterns.push_back(p);
      }
    }
  }
  for (int c = 1; c < 8; ++c) {
    if (narrowed.colours >> c & 1)
      alphabet.codes.push_back(static_cast<std::uint8_t>(0x80 | kGraphicsColour | c));
  }
  if (options.background) {
    alphabet.codes.push_back(0x80 | kBlackBackground);
    alphabet.codes.push_back(0x80 | kNewBackground);
  }
  if (options.hold) {
    alphabet.codes.push_back(0x80 | kHoldGraphics);
    alphabet.codes.push_back(0x80 | kReleaseGraphics);
  }
  if (options.separated) {
    alphabet.codes.push_back(0x80 | kContiguous);
    alphabet.codes.push_back(0x80 | kSeparated);
    alphabet.separated = true;
  }
  return alphabet;
}

// Four lanes at once, for the walk's inner loops (the compiler's own vector types: any target).
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));

Floats4 Load(const float* p) {
  Floats4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Ints4 LoadInts(const std::uint32_t* p) {
  Ints4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store(float* p, Floats4 v) { std::memcpy(p, &v, sizeof v); }
void Store(std::uint32_t* p, Ints4 v) { std::memcpy(p, &v, sizeof v); }
// Lane by lane: a where the mask is set, else b.
Floats4 Select(Ints4 mask, Floats4 a, Floats4 b) {
  Ints4 ai, bi;
  std::memcpy(&ai, &a, sizeof ai);
  std::memcpy(&bi, &b, sizeof bi);
  const Ints4 chosen = (mask & ai) | (~mask & bi);
  Floats4 out;
  std::memcpy(&out, &chosen, sizeof out);
  return out;
}
Ints4 Select(Ints4 mask, Ints4 a, Ints4 b) { return (mask & a) | (~mask & b); }
Floats4 Min(Floats4 a, Floats4 b) { return Select(a < b, a, b); }

// Kept between rows, one a thread: the walk's tables are large.
struct Workspace {
  std::vector<float> best, next;
  std::vector<std::uint32_t> back;  // per cell and state: the state before (low 16 bits), the byte
  CostTable costs;
};

// `fixed`, when given, holds for each column the one byte it may take, or -1 for any.
TeletextRow SearchRow(const RasterImage& picture, int row, int cells, const Model& model,
                      const Alphabet& alphabet, Workspace& work,
                      const std::vector<Plane>* weights = nullptr,
                      const std::array<int, kTeletextColumns>* fixed = nullptr) {
  work.best.assign(kStates, kNone);
  work.back.resize(static_cast<std::size_t>(cells) * kStates);
  work.best[GroupOf(0, 0, 0, 0) * kHeld] = 0;
  const int held_count = alphabet.separated ? kHeld : kHeld / 2;

  for (int column = 0; column < cells; ++column) {
    const CellTarget cell =
        PrepareCell(picture, row, column, model, weights ? &(*weights)[column] : nullptr);
    FillCosts(cell, model, alphabet.separated, work.costs);
    const CostTable& costs = work.costs;
    // A fixed byte: a code, or text in white alphanumerics over each background.
    const int fixed_byte = fixed != nullptr ? (*fixed)[column] : -1;
    const std::uint8_t fixed_code = static_cast<std::uint8_t>(fixed_byte);
    const bool fixed_text = fixed_byte >= kTeletextSpace;
    std::span<const std::uint8_t> codes = alphabet.codes;
    if (fixed_byte >= 0)
      codes = fixed_text ? std::span<const std::uint8_t>() : std::span(&fixed_code, 1);
    float text[8] = {};
    if (fixed_text) {
      for (int b = 0; b < 8; ++b) {
        TeletextCell shown;
        shown.character = fixed_code;
        shown.background = static_cast<std::uint8_t>(b);
        text[b] = static_cast<float>(CellError(shown, cell, model));
      }
    }
    work.next.assign(kStates, kNone);
    float* next = work.next.data();
    std::uint32_t* back = work.back.data() + static_cast<std::size_t>(column) * kStates;
    const float* best = work.best.data();
    const auto consider = [&](int state, float value, int from, std::uint8_t byte) {
      if (value < next[state]) {
        next[state] = value;
        back[state] = static_cast<std::uint32_t>(from) | static_cast<std::uint32_t>(byte) << 16;
      }
    };

    for (int group = 0; group < kGroups; ++group) {
      const float* held = best + group * kHeld;
      // The least of each half (graphics held contiguous, separated), four lanes at a time.
      float half_lowest[2] = {kNone, kNone};
      for (int half = 0; half < held_count / 64; ++half) {
        Floats4 least = {kNone, kNone, kNone, kNone};
        for (int k = 0; k < 64; k += 4) least = Min(least, Load(held + 64 * half + k));
        half_lowest[half] = std::min({least[0], least[1], least[2], least[3]});
      }
      const float lowest = std::min(half_lowest[0], half_lowest[1]);
      if (lowest == kNone) continue;
      // The first state holding it, as a scan in order would find.
      const int lowest_at = static_cast<int>(std::find(held, held + held_count, lowest) - held);
      const int from = group * kHeld + lowest_at;
      const int hold = group & 1, sep = (group >> 1) & 1, bg = (group >> 2) & 7, fg = group >> 5;

      // A graphic is held from the cell it is drawn in, whatever was held before; in
      // alphanumerics only a space is written (or a caption's text), and nothing is held.
      if (fixed_text) {
        if (fg == 0) consider(group * kHeld, lowest + text[bg], from, fixed_code);
      } else if (fixed_byte < 0 && fg == 0) {
        consider(group * kHeld, lowest + costs.blank[bg], from, kTeletextSpace);
      } else if (fixed_byte < 0) {
        const float* graphic = costs.graphic[sep][fg][bg];
        for (const std::uint8_t p : alphabet.patterns) {
          const int h = p == 0 ? 0 : p + 64 * sep;
          consider(group * kHeld + h, lowest + graphic[p], from, GraphicsCharacter(p));
        }
      }

      for (const std::uint8_t code : codes) {
        const int c = code & 0x7F;
        int fg2 = fg, bg2 = bg, sep2 = sep, hold2 = hold;
        if (c > kGraphicsColour && c < kGraphicsColour + 8)
          fg2 = c - kGraphicsColour;
        else if (c == kAlphaColour + 7)
          fg2 = 0;
        else if (c == kBlackBackground)
          bg2 = 0;
        else if (c == kNewBackground)
          bg2 = fg == 0 ? 7 : fg;
        else if (c == kHoldGraphics)
          hold2 = 1;
        else if (c == kReleaseGraphics)
          hold2 = 0;
        else if (c == kContiguous)
          sep2 = 0;
        else if (c == kSeparated)
          sep2 = 1;
        const int to = GroupOf(fg2, bg2, sep2, hold2) * kHeld;
        if (fg == 0 || !(hold || hold2)) {
          // A space, and nothing held after it.
          consider(to, lowest + costs.blank[bg2], from, code);
          continue;
        }
        // The held graphic, in the foreground before the code and the background after it.
        // Each held graphic goes to its own state, so the loop is free to run in any order.
        const std::uint32_t tag = static_cast<std::uint32_t>(code) << 16;
        for (int half = 0; half < held_count / 64; ++half) {
          if (half_lowest[half] == kNone) continue;
          const float* shown = costs.graphic[half][fg][bg2];
          const float* in = held + 64 * half;
          float* out = next + to + 64 * half;
          std::uint32_t* mark = back + to + 64 * half;
          const std::uint32_t from_here =
              static_cast<std::uint32_t>(group * kHeld + 64 * half) | tag;
          Ints4 from = {0, 1, 2, 3};
          from += static_cast<std::int32_t>(from_here);
          for (int k = 0; k < 64; k += 4, from += 4) {
            const Floats4 value = Load(in + k) + Load(shown + k);
            const Floats4 old = Load(out + k);
            const Ints4 better = value < old;
            Store(out + k, Select(better, value, old));
            Store(mark + k, Select(better, from, LoadInts(mark + k)));
          }
        }
      }
    }
    std::swap(work.best, work.next);
  }

  int state =
      static_cast<int>(std::min_element(work.best.begin(), work.best.end()) - work.best.begin());
  TeletextRow result;
  result.error = work.best[state];
  result.bytes.resize(cells);
  for (int column = cells - 1; column >= 0; --column) {
    const std::uint32_t step = work.back[static_cast<std::size_t>(column) * kStates + state];
    result.bytes[column] = static_cast<std::uint8_t>(step >> 16);
    state = static_cast<int>(step & 0xFFFF);
  }
  return result;
}

Workspace& ThreadWorkspace() {
  thread_local Workspace work;
  return work;
}

// The errors of cells from a column on, added up; not a number for a place or picture the
// search never reads.
double ErrorOfCells(const RasterImage& picture, int row, int first,
                    std::span<const TeletextCell> cells, const ViewingModel& eye) {
  if (cells.empty()) return 0;
  if (picture.width() != kTeletextGridWidth || picture.height() != kTeletextGridHeight || row < 0 ||
      row >= kTeletextRows) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const Model model(eye);
  double error = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const int column = first + static_cast<int>(k);
    error += CellError(cells[k], PrepareCell(picture, row, column, model), model);
  }
  return error;
}

}  // namespace

std::array<int, kTeletextColumns> CaptionCells(const TeletextOptions& options) {
  std::array<int, kTeletextColumns> cells;
  cells.fill(-1);
  if (options.caption.empty()) return cells;
  const std::string text = TeletextText(options.caption).substr(0, kMaxCaption);
  const int start = 2 + (kMaxCaption - static_cast<int>(text.size())) / 2;
  cells[start - 2] = 0x80 | kBlackBackground;
  cells[start - 1] = 0x80 | (kAlphaColour + 7);
  for (std::size_t k = 0; k < text.size(); ++k)
    cells[start + k] = static_cast<unsigned char>(text[k]);
  return cells;
}

TeletextRow SearchTeletextRow(const RasterImage& picture, int row, int cells,
                              const TeletextOptions& options, const TeletextAlphabet& alphabet,
                              const ViewingModel& eye) {
  if (picture.width() != kTeletextGridWidth || picture.height() != kTeletextGridHeight || row < 0 ||
      row >= kTeletextRows || cells < 1 || cells > kTeletextColumns) {
    return {};
  }
  return SearchRow(picture, row, cells, Model(eye), AlphabetOf(options, alphabet),
                   ThreadWorkspace());
}

double TeletextCellError(const RasterImage& picture, int row, int column,
                         const TeletextCell& cell, const ViewingModel& eye) {
  if (column < 0 || column >= kTeletextColumns) return std::numeric_limits<double>::quiet_NaN();
  return ErrorOfCells(picture, row, column, std::span(&cell, 1), eye);
}

std::optional<std::vector<std::uint8_t>> SearchTeletextScreen(
    const RasterImage& picture, const TeletextOptions& options, int threads,
    const std::function<bool(double fraction)>& progress, const ViewingModel& eye) {
  std::vector<std::uint8_t> memory(kTeletextBytes, kTeletextSpace);
  if (picture.width() != kTeletextGridWidth || picture.height() != kTeletextGridHeight) {
    return memory;
  }
  const Alphabet alphabet = AlphabetOf(options, {});
  const Model model(eye);  // made once, before the threads share it
  const std::array<int, kTeletextColumns> caption = CaptionCells(options);
  const int caption_row =
      options.caption.empty() ? -1 : (options.caption_top ? 0 : kTeletextRows - 1);
  const bool finished = ShareOut(
      kTeletextRows, ThreadsToUse(threads),
      [&](int row) {
        const auto* fixed = row == caption_row ? &caption : nullptr;
        TeletextRow found =
            SearchRow(picture, row, kTeletextColumns, model, alphabet, ThreadWorkspace(), nullptr,
                      fixed);
        for (int pass = 1; pass < kPasses; ++pass) {
          // Each viewing cell weighted by its distance over its square in the row found, the
          // squared errors add up to the distances the score sums, near that row.
          std::array<std::uint8_t, kTeletextColumns> bytes;
          std::copy(found.bytes.begin(), found.bytes.end(), bytes.begin());
          const auto drawn = DecodeTeletextRow(bytes);
          std::vector<Plane> weights(kTeletextColumns);
          for (int column = 0; column < kTeletextColumns; ++column) {
            const CellTarget cell = PrepareCell(picture, row, column, model);
            const SeenCell shown = SeenOf(drawn[column], model);
            const Plane squares = ErrorsOf(shown, cell);
            const Plane distances = DistancesOf(shown, cell);
            for (int v = 0; v < kCellArea; ++v) {
              weights[column][v] = std::max(distances[v], kWeightFloor) /
                                   std::max(squares[v], kWeightFloor * kWeightFloor);
            }
          }
          found = SearchRow(picture, row, kTeletextColumns, model, alphabet, ThreadWorkspace(),
                            &weights, fixed);
        }
        std::copy(found.bytes.begin(), found.bytes.end(), memory.begin() + row * kTeletextColumns);
      },
      progress);
  if (!finished) return std::nullopt;
  return memory;
}

ViewingModel TeletextSearchEye(double distance) {
  return ViewingModel(std::max(distance, kTeletextSearchNearest));
}

}  // namespace zarbex
