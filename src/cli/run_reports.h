// What the converter prints of a conversion, and how it prints it.
#pragma once

#include <ostream>
#include <string>

#include "cli/convert_options.h"
#include "convert/conversion/conversion_state.h"

namespace zarbex {

// Output that never reached its reader (a full disk, a closed descriptor) is a failure, said on
// err with the system's reason.
bool Printed(std::ostream& out, const std::string& text, std::ostream& err);

// What the options have the state choose before it remaps.
Choosing ChoosingFor(const ConvertOptions& options);

// What --best, --print-palette and --score ask to be told of a converted picture.
std::string ReportLines(const ConversionState& converted, const ConvertOptions& options);

}  // namespace zarbex
