// RemapImage: the checks of its arguments, then the method from the table, by the fast path where
// it serves and by the general loop everywhere else.
#include "convert/remap_image.h"

#include <cmath>
#include <string>

#include "convert/dither_kernels.h"
#include "convert/optimised_remap.h"
#include "convert/remap_engine.h"
#include "convert/report_error.h"
#include "imaging/drawing.h"

namespace zarbex {

int ErrorTerm(int d, float factor) {
  return static_cast<int>(std::nearbyint(static_cast<double>(d) * factor));
}

bool RemapWithSlots(RasterImage& image, int mode, std::span<const Colour> slots,
                    const DitherMethodEntry& method, int strength, const RemapOptions& options) {
  if (method.kind == MethodKind::kOptimise) {
    return RemapOptimised(image, mode, slots, strength, options);
  }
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

std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette,
                                        const RemapOptions& options) {
  // The checks run in this order and only the first failure is reported.
  if (strength < 0 || strength > 100) {
    ReportError("Dither value out of range (" + std::to_string(strength) + ") in RemapImage().");
    return nullptr;
  }
  const ScreenMode* screen_mode = FindScreenMode(mode);
  if (screen_mode == nullptr) {
    ReportError(InvalidModeReason(mode, "RemapImage"));
    return nullptr;
  }
  auto working = CloneImage(source);
  if (!working) {
    ReportError("Unable to perform image operations in RemapImage().");
    return nullptr;
  }
  if (IsCopyingMethod(method)) return working;
  const DitherMethodEntry* entry = FindDitherMethod(method);
  if (entry == nullptr) {
    ReportError("Invalid dither method passed (" + std::to_string(method) + ") in RemapImage().");
    return nullptr;
  }
  // The remap owns its working image outright, so it works on the store directly rather than
  // through the drawing state; the effect is the same read-modify-write per pixel, and nothing
  // is left open afterwards.
  EndDrawing();
  const std::span<const Colour> slots(palette.RowOf(mode).data(),
                                      static_cast<std::size_t>(screen_mode->colours));
  if (!RemapWithSlots(*working, mode, slots, *entry, strength, options)) {
    ReportError("Unable to perform image operations in RemapImage().");
    return nullptr;
  }
  return working;
}

}  // namespace zarbex
