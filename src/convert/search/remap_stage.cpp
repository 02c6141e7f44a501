// The remap stage: RemapImage's checks of its arguments, then the engine or the optimiser; or
// for mode 7 the row search.
#include "convert/search/remap_stage.h"

#include <optional>
#include <string>
#include <vector>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_engine.h"
#include "convert/machine/report_error.h"
#include "convert/search/optimised_remap.h"
#include "convert/search/teletext_search.h"

namespace zarbex {
namespace {

// Mode 7: the row search over the working copy, seen as from the settings' viewing distance, its
// screen as a code image. A search stopped by the progress gives none without a report.
std::unique_ptr<RasterImage> SearchTeletext(const RasterImage& working,
                                            const ConversionSettings& settings,
                                            const std::function<bool(double)>& progress,
                                            int threads) {
  if (working.width() != kTeletextGridWidth || working.height() != kTeletextGridHeight) {
    ReportError("Unable to perform image operations in RemapWorking().");
    return nullptr;
  }
  const std::optional<std::vector<std::uint8_t>> memory =
      SearchTeletextScreen(working, settings.teletext, threads, progress,
                           TeletextSearchEye(settings.viewing_distance));
  if (!memory) return nullptr;
  auto codes = TeletextCodeImage(*memory);
  if (!codes) ReportError("Unable to perform image operations in RemapWorking().");
  return codes;
}

}  // namespace

std::unique_ptr<RasterImage> RemapImage(const RasterImage& source, int mode, int method,
                                        int strength, const PaletteTable& palette,
                                        const RemapOptions& options) {
  // The checks run in this order and only the first failure is reported.
  if (strength < 0 || strength > 100) {
    ReportError("Dither value out of range (" + std::to_string(strength) + ") in RemapImage().");
    return nullptr;
  }
  const ScreenMode* screen_mode = FindScreenMode(mode);
  // A teletext screen is chosen by its own search, never pixel by pixel.
  if (screen_mode == nullptr || screen_mode->kind != ScreenKind::kBitmap) {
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
  const std::span<const Colour> slots(palette.RowOf(mode).data(),
                                      static_cast<std::size_t>(screen_mode->colours));
  const bool done = entry->kind == MethodKind::kOptimise
                        ? RemapOptimised(*working, mode, slots, strength, options)
                        : RemapWithSlots(*working, mode, slots, *entry, strength, options);
  if (!done) {
    ReportError("Unable to perform image operations in RemapImage().");
    return nullptr;
  }
  return working;
}

std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working, const PixelRect& area,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress,
                                          const QualityReference* reference, int threads) {
  // A teletext screen's border is part of what its search sees and draws.
  if (CoversImage(working, area) || settings.screen_mode().kind == ScreenKind::kTeletext) {
    return RemapWorking(working, settings, progress, reference, threads);
  }
  // The border in the colour its slot has now; the remap leaves it as it is.
  const auto grid = CloneImage(working);
  if (!grid) {
    ReportError("Unable to perform image operations in RemapWorking().");
    return nullptr;
  }
  FillOutside(*grid, area, settings.border_colour());
  RemapOptions options = settings.remap_options();
  options.progress = progress;
  options.reference = reference;
  options.area = area;
  options.threads = threads;
  return RemapImage(*grid, settings.mode, settings.method, settings.strength, settings.palette,
                    options);
}

std::unique_ptr<RasterImage> RemapWorking(const RasterImage& working,
                                          const ConversionSettings& settings,
                                          const std::function<bool(double)>& progress,
                                          const QualityReference* reference, int threads) {
  if (settings.screen_mode().kind == ScreenKind::kTeletext) {
    return SearchTeletext(working, settings, progress, threads);
  }
  RemapOptions options = settings.remap_options();
  options.progress = progress;
  options.reference = reference;
  options.threads = threads;
  return RemapImage(working, settings.mode, settings.method, settings.strength,
                    settings.palette, options);
}

}  // namespace zarbex
