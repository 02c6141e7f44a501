// zarbex-convert: converts one picture exactly as the window would, without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarbex {

// Exit status: 0 on success, 1 when the picture cannot be loaded or a file cannot be written,
// 2 for a usage error.
int RunConvert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace zarbex
