// Filling running text into lines for a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarbex {

// The words of `text` (separated by single spaces) in lines of at most `width` columns, each
// ended by a line break; a word longer than a line stands alone on its own.
std::string WrapWords(std::string_view text, std::size_t width);

}  // namespace zarbex
