// RemapImage: nearest palette colour per pixel, spreading the scaled error to neighbours that
// have not been processed yet.
#include "convert/remap_image.h"

#include <cmath>
#include <string>

#include "convert/dither_kernels.h"
#include "convert/report_error.h"
#include "imaging/drawing.h"

namespace zarbex {
namespace {

// Squared distances never reach this, so the first slot always becomes a candidate.
constexpr int kFarther = 0x30001;

Colour Nearest(Colour colour, const Colour* slots, int count) {
  const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
  int best = kFarther;
  Colour chosen = 0;
  for (int s = 0; s < count; ++s) {
    const Colour q = slots[s];
    const int dr = r - RedOf(q), dg = g - GreenOf(q), db = b - BlueOf(q);
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      chosen = q;
    }
  }
  return chosen;
}

// The error term of every channel difference -255..255: d times the single-precision strength
// factor, exact in double precision, rounded to nearest with ties to even.
struct ErrorTerms {
  explicit ErrorTerms(int strength) {
    const float f = static_cast<float>(strength) / 100.0f;
    for (int d = -255; d <= 255; ++d) {
      term[d + 255] = static_cast<int>(std::nearbyint(static_cast<double>(d) * f));
    }
  }
  int operator()(int d) const { return term[d + 255]; }
  int term[511];
};

void Diffuse(RasterImage& image, const Colour* slots, int count, std::span<const KernelTap> kernel,
             int strength) {
  const ErrorTerms error_term(strength);
  const int width = image.width();
  const int height = image.height();
  for (int y = 0; y < height; ++y) {
    Colour* row = image.row(y);
    for (int x = 0; x < width; ++x) {
      const Colour c = row[x];
      const Colour p = Nearest(c, slots, count);
      row[x] = p;
      if (kernel.empty()) continue;
      const int er = error_term(RedOf(c) - RedOf(p));
      const int eg = error_term(GreenOf(c) - GreenOf(p));
      const int eb = error_term(BlueOf(c) - BlueOf(p));
      if ((er | eg | eb) == 0) continue;
      for (const KernelTap& tap : kernel) {
        const int nx = x + tap.dx, ny = y + tap.dy;
        if (nx < 0 || nx >= width || ny >= height) continue;
        Colour& v = image.row(ny)[nx];
        v = MakeColour(ClampChannel(RedOf(v), (tap.multiplier * er) >> tap.shift),
                       ClampChannel(GreenOf(v), (tap.multiplier * eg) >> tap.shift),
                       ClampChannel(BlueOf(v), (tap.multiplier * eb) >> tap.shift));
      }
    }
  }
}

}  // namespace

Colour FindNearestColour(Colour colour, const PaletteTable& palette, int mode, int count) {
  return Nearest(colour, palette.RowOf(mode).data(), count);
}

std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette) {
  // The checks run in this order and only the first failure is reported.
  if (strength < 0 || strength > 100) {
    ReportError("Dither value out of range (" + std::to_string(strength) + ") in RemapImage().");
    return nullptr;
  }
  auto working = CloneImage(source);
  const ScreenMode* screen_mode = FindScreenMode(mode);
  if (screen_mode == nullptr) {
    ReportError("Invalid screen mode parameter passed (" + std::to_string(mode) +
                ") in RemapImage().");
    return nullptr;
  }
  if (!working) {
    ReportError("Unable to perform image operations in RemapImage().");
    return nullptr;
  }
  if (IsCopyingMethod(method)) return working;
  if (method != kDitherNone && KernelFor(method).empty()) {
    ReportError("Invalid dither method passed (" + std::to_string(method) + ") in RemapImage().");
    return nullptr;
  }
  // The remap owns its working image outright, so it works on the store directly rather than
  // through the drawing state; the effect is the same read-modify-write per pixel.
  EndDrawing();
  Diffuse(*working, palette.RowOf(mode).data(), screen_mode->colours, KernelFor(method), strength);
  return working;
}

}  // namespace zarbex
