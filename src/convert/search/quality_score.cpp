// The quality score: the picture and the result as seen, compared in OKLab.
#include "convert/search/quality_score.h"

#include <algorithm>
#include <cmath>

#include "convert/machine/screen_decoder.h"
#include "convert/search/viewing_model.h"

namespace zarbex {
namespace {

OkLabPlanes SeenInOkLab(const RasterImage& image, const ViewingModel& model) {
  const DisplayCells seen = model.Perceive(ToDisplayCells(image));
  OkLabPlanes lab;
  ToOkLabPlanes(seen.r.data(), seen.g.data(), seen.b.data(), kCellCount, lab);
  return lab;
}

}  // namespace

double SumOfDistances(const OkLabPlanes& x, const OkLabPlanes& y) {
  // Rows summed apart, then the rows: the same total whatever the caller, and less rounding.
  const std::size_t n = std::min(x.l.size(), y.l.size());
  double sum = 0;
  for (std::size_t at = 0; at < n; at += kCellsAcross) {
    float row = 0;
    for (std::size_t c = at; c < std::min(n, at + kCellsAcross); ++c) {
      const float dl = x.l[c] - y.l[c], da = x.a[c] - y.a[c], db = x.b[c] - y.b[c];
      row += std::sqrt(dl * dl + da * da + db * db);
    }
    sum += row;
  }
  return sum;
}

QualityReference::QualityReference(const RasterImage& picture, double viewing_distance)
    : model_(viewing_distance), seen_(SeenInOkLab(picture, model_)) {}

double QualityReference::ScoreOf(const RasterImage& result) const {
  // The planes are kept between scores, each thread its own: the searches score thousands.
  thread_local DisplayCells cells, seen;
  thread_local OkLabPlanes lab;
  ToDisplayCells(result, cells);
  model_.Perceive(cells, seen);
  ToOkLabPlanes(seen.r.data(), seen.g.data(), seen.b.data(), kCellCount, lab);
  return 100.0 * SumOfDistances(lab, seen_) / kCellCount;
}

double ScoreOfResult(const QualityReference& reference, const RasterImage& result,
                     const ScreenMode& mode) {
  if (mode.kind == ScreenKind::kBitmap) return reference.ScoreOf(result);
  const auto shown = ScreenAsShown(result, mode);
  return shown ? reference.ScoreOf(*shown) : std::nan("");
}

double QualityScore(const RasterImage& picture, const RasterImage& result,
                    double viewing_distance) {
  return QualityReference(picture, viewing_distance).ScoreOf(result);
}

}  // namespace zarbex
