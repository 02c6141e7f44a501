// BBC screen memory dumps read back into pictures: the inverse of the screen encoder.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "convert/machine/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The picture a dump shows in the mode, at the mode's grid (its width by 256 rows): each pixel
// is the Colour in the palette row's slot for its logical colour. A teletext dump shows its
// page as the character generator draws it, 480 x 500 (RenderTeletext). The eight-colour layout's
// fourth (flashing) bit is ignored, so colours 8..15 of a dump made on the machine show as
// 0..7, as the boot discs show them. None, reported, for a mode number without a screen mode,
// a dump that is not exactly the mode's screen_length bytes, or no memory for the picture.
std::unique_ptr<RasterImage> DecodeBBCScreen(std::span<const unsigned char> dump, int mode,
                                             const PaletteTable& palette);

// The picture as the machine's display shapes it: 640 x 512, each pixel of a W x 256 screen
// drawn 640/W wide and 2 high. None when the screen does not divide 640 x 512 evenly or there
// is no memory for the picture.
std::unique_ptr<RasterImage> DisplayShape(const RasterImage& screen);

// The same for the picture a dump of the mode shows: a teletext page drawn is already at the
// display's lines and half-dots, and gains the black lines below it (480 x 512).
std::unique_ptr<RasterImage> DisplayShape(const RasterImage& screen, const ScreenMode& mode);

// A conversion's result as the display shows it, at a size covering the display: a bitmap mode's
// result is its own picture; a teletext result (its code image, TeletextCodeImage) is drawn by
// the character generator onto the display (ShowTeletext). None when it cannot be made.
std::unique_ptr<RasterImage> ScreenAsShown(const RasterImage& result, const ScreenMode& mode);

// Reads the dump at path and decodes it. A file that cannot be read, or that is not exactly the
// mode's screen length, is reported and gives none; no more than one byte past the screen's
// length is ever read.
std::unique_ptr<RasterImage> LoadBBCScreen(const std::string& path, int mode,
                                           const PaletteTable& palette);

}  // namespace zarbex
