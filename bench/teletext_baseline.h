// The straightforward teletext converter that the row search is measured against: the picture
// reduced to 80 x 75 sixels, each character cell given the two colours that suit its six
// sixels best, and a colour code written wherever a cell's colours change.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex {

// 1000 bytes of screen memory for a picture of any size covering the teletext area.
std::vector<std::uint8_t> BaselineTeletext(const RasterImage& picture);

}  // namespace zarbex
