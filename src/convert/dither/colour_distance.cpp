// Colour distances.
#include "convert/dither/colour_distance.h"

#include "imaging/colour_space.h"

namespace zarbex {

double ColourDistance::operator()(Colour a, Colour b) const {
  if (match_ == ColourMatch::kPerceptual) {
    return SquaredDistance(ToOkLab(a), ToOkLab(b));
  }
  // Channel differences lie within -255..255, so the sum is at most 3 * 255^2 = 195075, an int the
  // double holds exactly.
  const int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

int ColourDistance::Nearest(Colour c, std::span<const Colour> candidates) const {
  int nearest = -1;
  double best = 0;
  for (int k = 0; k < static_cast<int>(candidates.size()); ++k) {
    const double d = (*this)(c, candidates[k]);
    // The first candidate is taken whatever its distance; after it only a strictly smaller
    // distance replaces it, so the lowest index wins ties.
    if (nearest < 0 || d < best) {
      nearest = k;
      best = d;
    }
  }
  // Still -1 when the span is empty, as the loop never ran.
  return nearest;
}

int NearestFixedColour(Colour c, const ColourDistance& distance) {
  return distance.Nearest(c, FixedColours);
}

}  // namespace zarbex
