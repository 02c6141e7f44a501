/*
 * Plans the outputs a finished conversion was asked for into an OutputPlan: a raw screen dump, a
 * boot disc holding the encoded screen, and a PNG of the preview, each only when its path is
 * non-empty. It stops at the first failure and returns false; on success every requested output
 * has been added to the plan.
 */
#include "convert/conversion/run_outputs.h"

#include <optional>
#include <utility>
#include <vector>

#include "convert/files/boot_disc.h"
#include "convert/files/disc_image.h"
#include "convert/files/screen_file.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_encoder.h"
#include "imaging/png_writer.h"

namespace zarbex {

bool PlanRunOutputs(OutputPlan& plan, const ConversionState& state, const RunOutputs& outputs) {
  const RasterImage* remapped = state.remapped();
  // Without a remapped image there is nothing to plan for any output.
  if (remapped == nullptr) {
    ReportError("Unable to perform image operations in PlanRunOutputs().");
    return false;
  }
  const ConversionSettings& settings = state.settings();
  if (!outputs.dump.empty() && !PlanBBCScreen(plan, *remapped, settings.mode, settings.palette,
                                              outputs.dump, "WriteBBCScreen")) {
    return false;
  }
  if (!outputs.disc.empty()) {
    std::optional<std::vector<unsigned char>> screen =
        EncodeBBCScreen(*remapped, settings.mode, settings.palette);
    if (!screen) {
      ReportError("Unable to perform image operations in EncodeBBCScreen().");
      return false;
    }
    BootDiscContents disc;
    disc.mode = settings.mode;
    disc.palette = PhysicalColoursFor(settings.palette, settings.mode);
    disc.title = DiscTitleFor(outputs.disc);
    // Both the disc's title and whether it is double-sided are derived from the disc's file name.
    disc.double_sided = IsDoubleSidedDiscName(outputs.disc);
    disc.screen = std::move(*screen);
    if (!PlanBootDisc(plan, disc, outputs.disc)) return false;
  }
  if (!outputs.preview.empty()) {
    const RasterImage* preview = state.preview();
    std::optional<std::vector<unsigned char>> png =
        preview ? EncodePng(*preview) : std::nullopt;
    if (!png) {
      ReportError("Unable to perform image operations in EncodePng().");
      return false;
    }
    plan.Add(outputs.preview, std::move(*png), "WritePreview");
  }
  return true;
}

}  // namespace zarbex
