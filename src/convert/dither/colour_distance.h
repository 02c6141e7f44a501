// The one definition of how near two colours are, used wherever a nearest colour is chosen:
// the remap, the automatic palette and the boot disc's physical colours.
#pragma once

#include <span>

#include "convert/machine/screen_mode.h"
#include "imaging/colour.h"

namespace zarbex {

enum class ColourMatch {
  kClassic,     // squared distance of the 8-bit sRGB channels
  kPerceptual,  // squared distance in OKLab, which follows what the eye sees
};

class ColourDistance {
 public:
  constexpr ColourDistance() = default;
  constexpr explicit ColourDistance(ColourMatch match) : match_(match) {}

  constexpr ColourMatch match() const { return match_; }

  // How far apart two colours are: 0 for equal colours, otherwise only the order matters.
  // Classic distances are whole numbers, held exactly.
  double operator()(Colour a, Colour b) const;

  // The index of the candidate nearest to c, the lowest index winning ties; -1 when there are
  // no candidates.
  int Nearest(Colour c, std::span<const Colour> candidates) const;

 private:
  ColourMatch match_ = ColourMatch::kClassic;
};

// The index in FixedColours of the fixed colour nearest to c; a fixed colour gives its own
// index.
int NearestFixedColour(Colour c, const ColourDistance& distance = {});

}  // namespace zarbex
