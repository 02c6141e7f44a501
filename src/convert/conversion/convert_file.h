// A picture file converted in one go with one settings value, as the converter does for each
// picture it is given.
#pragma once

#include <memory>
#include <string>

#include "convert/conversion/conversion_state.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/picture_limits.h"

namespace zarbex {

struct ConvertedFile {
  // Holds the result; none when the picture could not be converted, which was reported
  // through ReportError.
  std::unique_ptr<ConversionState> state;
  std::string warning;  // the picture was read only in part, in the decoder's words
};

// Reads the file in pieces (a large picture is reduced as it is read, never held whole), checks
// the crop against it, and has a state of its own run every stage once on the calling thread,
// choosing first what `choosing` asks. With `scoring` the result is scored.
ConvertedFile ConvertPictureFile(const std::string& path, const ConversionSettings& settings,
                                 const PictureLimits& limits, Choosing choosing, bool scoring);

}  // namespace zarbex
