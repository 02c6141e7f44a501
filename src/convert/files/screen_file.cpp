// Saving a screen: the dump and its .inf catalogue file, written and committed together.
#include "convert/files/screen_file.h"

#include "convert/files/output_plan.h"
#include "convert/files/save_target.h"
#include "convert/machine/report_error.h"

namespace zarbex {

std::string CatalogueFilePath(const std::string& path) {
  return ResolveSaveTarget(path, nullptr).value_or(path) + ".inf";
}

bool PlanBBCScreen(OutputPlan& plan, const RasterImage& image, int mode,
                   const PaletteTable& palette, const std::string& path, const char* routine) {
  const std::optional<std::vector<unsigned char>> dump = EncodeBBCScreen(image, mode, palette);
  if (!dump) {
    ReportError(std::string("Unable to perform image operations in ") + routine + "().");
    return false;
  }
  // The catalogue line names the file it sits beside: the one a link at path points at.
  const std::string final_path = ResolveSaveTarget(path, nullptr).value_or(path);
  plan.Add(path, *dump, routine);
  plan.Add(CatalogueFilePath(path), CatalogueLine(final_path, mode), routine);
  return true;
}

bool WriteBBCScreen(const RasterImage& image, int mode, const PaletteTable& palette,
                    const std::string& path, std::span<const std::string> sources) {
  // Checked before any file is touched, so a bad mode never costs the user an earlier file.
  if (FindScreenMode(mode) == nullptr) {
    ReportError(InvalidModeReason(mode, "WriteBBCScreen"));
    return false;
  }
  // Neither file replaces its earlier one unless both can: a dump and a catalogue line from
  // different saves would send the machine's loader to the wrong address.
  OutputPlan plan;
  return PlanBBCScreen(plan, image, mode, palette, path, "WriteBBCScreen") && plan.Commit(sources);
}

bool SaveBBCScreen(const RasterImage* image, int mode, const PaletteTable& palette,
                   const SavePathRequester& ask_path, std::span<const std::string> sources) {
  if (image == nullptr || !ask_path) return false;
  const std::string path = ask_path();
  if (path.empty()) return false;
  if (FindScreenMode(mode) == nullptr) {
    ReportError(InvalidModeReason(mode, "SaveBBCScreen"));
    return false;
  }
  return WriteBBCScreen(*image, mode, palette, path, sources);
}

}  // namespace zarbex
