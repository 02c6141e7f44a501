// Everything that decides a conversion's result, held as one plain value. The window and the
// command line both fill one in; list positions are the window's own business.
#pragma once

#include "convert/dither/colour_distance.h"
#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/machine/screen_mode.h"
#include "convert/settings/picture_geometry.h"
#include "convert/settings/teletext_options.h"
#include "imaging/picture_adjustments.h"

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
  // Where the picture lands on the grid, and how its colours are tuned first; both neutral by
  // default.
  Geometry geometry;
  Adjustments adjustments;
  // The codes mode 7's search may use, and its caption.
  TeletextOptions teletext;
  // In picture heights: where the result is meant to be seen from. Only the searches by the
  // score (the optimising method, the best palette, the best settings, mode 7's row search)
  // look at it.
  double viewing_distance = kDefaultViewingDistance;

  bool operator==(const ConversionSettings&) const = default;

  const ScreenMode& screen_mode() const { return *FindScreenMode(mode); }
  const PaletteTable::Row& palette_row() const { return palette.RowOf(mode); }
  // Whether the method is the optimising one, a search that takes seconds rather than
  // milliseconds: what decides whether a remap needs progress, a score reference and a thread of
  // its own.
  bool optimising() const {
    const DitherMethodEntry* entry = FindDitherMethod(method);
    return entry != nullptr && entry->kind == MethodKind::kOptimise;
  }
  ColourDistance distance() const { return ColourDistance(match); }
  RemapOptions remap_options() const {
    RemapOptions options(scan, distance());
    options.viewing_distance = viewing_distance;
    return options;
  }
  // The border's slot, or slot 0 while the mode has too few colours for the one chosen.
  int border_slot() const {
    return geometry.border >= 0 && geometry.border < screen_mode().colours ? geometry.border : 0;
  }
  // Mode 7's border is the black around its screen: it has no palette.
  Colour border_colour() const {
    return screen_mode().kind == ScreenKind::kBitmap ? palette_row()[border_slot()]
                                                     : FixedColours[0];
  }
  // Whether the remap is a search that takes a good part of a second or more, rather than
  // milliseconds: the optimising method, or mode 7's row search.
  bool slow() const { return optimising() || screen_mode().kind == ScreenKind::kTeletext; }
};

}  // namespace zarbex
