// BBC screen memory dumps in character-cell order, and their .inf catalogue files.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/machine/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The screen memory for the image, logical colours taken from the mode's palette row: the first
// of slots 0..n-1 equal to a pixel gives its number, and a pixel equal to none of them is 0.
// Cells follow the image's own size: a width or height that is not a whole number of cells
// gives partial cells padded with colour 0, and an image of the mode's size gives the mode's
// screen_length bytes. A teletext screen's image is its code image (TeletextCodeImage), each
// pixel's value a byte. None for a mode number without a screen mode, or when the memory for
// the dump cannot be had.
std::optional<std::vector<unsigned char>> EncodeBBCScreen(const RasterImage& image, int mode,
                                                          const PaletteTable& palette);

// The 30 bytes of the catalogue line for a dump saved at path (UTF-8) in the mode: "$." and
// the file name's Windows-1252 bytes, spaces removed, cut to 7 and upper-cased, padded to 10,
// then the load address, " 000000 " and the length. Empty for a mode number without a
// screen mode.
std::string CatalogueLine(std::string_view path, int mode);

}  // namespace zarbex
