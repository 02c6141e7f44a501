// Everything that decides a conversion's result, held as one plain value. The window and the
// command line both fill one in; list positions are the window's own business.
#pragma once

#include "convert/colour_distance.h"
#include "convert/dither_kernels.h"
#include "convert/remap_image.h"
#include "convert/screen_mode.h"

namespace zarbex {

struct ConversionSettings {
  int mode = 2;               // the screen mode number
  int method = kDitherNone;   // a DitherMethod code
  int strength = 50;          // percent, 0 to 100
  ScanOrder scan = ScanOrder::kLeftToRight;
  ColourMatch match = ColourMatch::kClassic;
  bool smooth_scaling = true;
  // Every mode keeps its own row; the current mode's row is the palette in use.
  PaletteTable palette = DefaultPaletteTable();

  const ScreenMode& screen_mode() const { return *FindScreenMode(mode); }
  const PaletteTable::Row& palette_row() const { return palette.RowOf(mode); }
  ColourDistance distance() const { return ColourDistance(match); }
  RemapOptions remap_options() const { return {scan, distance()}; }
};

}  // namespace zarbex
