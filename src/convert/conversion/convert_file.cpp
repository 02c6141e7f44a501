/*
 * Converts one picture file with one settings value and no window. It opens the file, loads the
 * picture (reduced while read under smooth scaling), checks any crop against the picture's own
 * size, then hands the picture to a fresh ConversionState bound to a shared headless view.
 * Failures go through ReportError and leave no state.
 */
#include "convert/conversion/convert_file.h"

#include <optional>
#include <utility>

#include "convert/conversion/pipeline.h"
#include "convert/machine/file_name.h"
#include "convert/machine/report_error.h"
#include "convert/settings/picture_geometry.h"
#include "imaging/load_picture.h"
#include "imaging/picture_file.h"

namespace zarbex {

ConvertedFile ConvertPictureFile(const std::string& path, const ConversionSettings& settings,
                                 const PictureLimits& limits, Choosing choosing, bool scoring) {
  std::string why;
  const std::optional<PictureFile> file = PictureFile::Open(path, limits, &why);
  // LoadSource is tried only when the file opened; either failure leaves the image empty with the
  // reason in `why`, so one check covers both.
  SourcePicture picture = file ? LoadSource(*file, settings, limits, &why) : SourcePicture{};
  if (!picture.image) {
    ReportError("Unable to load the picture file (" + path + ") in OpenPicture().", why);
    return {};
  }
  ConvertedFile converted;
  converted.warning = picture.warning;
  if (const auto& crop = settings.geometry.crop) {
    const std::string problem = CropProblem(*crop, picture.width, picture.height);
    if (!problem.empty()) {
      ReportError("cannot crop " + path + ": " + problem);
      // Returning `converted` rather than {} keeps the load warning while leaving the state empty.
      return converted;
    }
  }
  // It shows nothing, and holds nothing, so one serves every state on every thread.
  static HeadlessView view;
  auto state = std::make_unique<ConversionState>(view, settings);
  state->set_scoring(scoring);
  state->TakeLoadedPicture(std::move(picture), FileNamePart(path), path, choosing);
  // A state whose remap failed is dropped, so callers see a state only when a remapped image
  // exists.
  if (state->remapped() != nullptr) converted.state = std::move(state);
  return converted;
}

}  // namespace zarbex
