// zarbex-convert --out-dir: many pictures converted with one set of options into one folder.
#pragma once

#include <ostream>

#include "cli/convert_options.h"

namespace zarbex {

// Converts every picture the options name (folders searched for theirs) into the options'
// folder, going on past a picture that fails, and ends with a summary on err. With `terminal`
// a progress line is kept on err while it runs. A termination signal stops the run with every
// finished picture's files complete and none half-written. Exit status: 0 when every picture
// was converted, 1 when any failed or none was found.
int RunBatch(const ConvertOptions& options, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace zarbex
