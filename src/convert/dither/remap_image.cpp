// The remap engine's entry: a method of the table by the fast path where it serves and by the
// general loop everywhere else.
#include "convert/dither/remap_image.h"

#include <cmath>
#include <string>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_engine.h"

namespace zarbex {

int ErrorTerm(int d, float factor) {
  return static_cast<int>(std::nearbyint(static_cast<double>(d) * factor));
}

bool RemapWithSlots(RasterImage& image, int mode, std::span<const Colour> slots,
                    const DitherMethodEntry& method, int strength, const RemapOptions& options) {
  // The optimising method is a search over the engine's results, run by RemapImage above it.
  if (method.kind == MethodKind::kOptimise) return false;
  const PixelRect& area = options.area;
  if (area.width > 0 && !(area == PixelRect{0, 0, image.width(), image.height()})) {
    // The area on its own, so that diffusion and threshold maps start at its corner.
    const auto part = CopyArea(image, area);
    if (!part) return false;
    RemapOptions whole = options;
    whole.area = {};
    RemapWithSlots(*part, mode, slots, method, strength, whole);
    PasteImage(image, *part, area.x, area.y);
    return true;
  }
  if (!RemapFast(image, slots, method, strength, options)) {
    RemapGeneral(image, slots, method, strength, options);
  }
  return true;
}

Colour FindNearestColour(Colour colour, const PaletteTable& palette, int mode, int count,
                         const ColourDistance& distance) {
  if (count <= 0) return 0;
  const PaletteTable::Row& row = palette.RowOf(mode);
  return row[distance.Nearest(colour, {row.data(), static_cast<std::size_t>(count)})];
}

}  // namespace zarbex
