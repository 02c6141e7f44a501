// The quality score: the picture and the result as seen, compared in OKLab.
#include "convert/search/quality_score.h"

#include <cmath>

#include "convert/machine/screen_decoder.h"
#include "convert/search/viewing_model.h"

namespace zarbex {
namespace {

std::vector<OkLab> SeenInOkLab(const RasterImage& image) {
  const DisplayCells seen = Perceive(ToDisplayCells(image));
  std::vector<OkLab> lab(kCellCount);
  for (int c = 0; c < kCellCount; ++c) lab[c] = ToOkLab(seen.at(c));
  return lab;
}

}  // namespace

QualityReference::QualityReference(const RasterImage& picture) : seen_(SeenInOkLab(picture)) {}

double QualityReference::ScoreOf(const RasterImage& result) const {
  // The planes are kept between scores, each thread its own: the searches score thousands.
  thread_local DisplayCells cells, seen;
  ToDisplayCells(result, cells);
  Perceive(cells, seen);
  double sum = 0;
  for (int c = 0; c < kCellCount; ++c) {
    sum += std::sqrt(SquaredDistance(ToOkLab(seen.at(c)), seen_[c]));
  }
  return 100.0 * sum / kCellCount;
}

double ScoreOfResult(const QualityReference& reference, const RasterImage& result,
                     const ScreenMode& mode) {
  if (mode.kind == ScreenKind::kBitmap) return reference.ScoreOf(result);
  const auto shown = ScreenAsShown(result, mode);
  return shown ? reference.ScoreOf(*shown) : std::nan("");
}

double QualityScore(const RasterImage& picture, const RasterImage& result) {
  return QualityReference(picture).ScoreOf(result);
}

}  // namespace zarbex
