// zarbex-convert: converts one picture exactly as the window would, without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarbex {

// Exit status: 0 on success, 1 when the picture cannot be loaded or a file (standard output
// included) cannot be written, 2 for a usage error, such as a file to be written that is the
// input or another file of the run; then nothing is written. With `terminal` (err is one) a
// batch keeps a progress line there.
int RunConvert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               bool terminal = false);

}  // namespace zarbex
