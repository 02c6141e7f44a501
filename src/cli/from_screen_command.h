// zarbex-convert --from-screen: a screen dump read back into a PNG picture.
#pragma once

#include <ostream>

#include "cli/convert_options.h"

namespace zarbex {

// Exit status: 0 when the picture was written, 1 when the dump cannot be read or is of the
// wrong length or the picture cannot be written, 2 when the dump's mode must be given.
int RunFromScreen(ConvertOptions options, std::ostream& out, std::ostream& err);

}  // namespace zarbex
