// Text written for mode 7: characters as the teletext character set holds them.
#pragma once

#include <string>
#include <string_view>

namespace zarbex {

// The bytes that show UTF-8 text in alphanumerics, a byte a character: printable ASCII where
// the set has the same character, the set's own places for the pound sign, the hash, the
// arrows, the fractions, the long dash, the double bar, division and the block; '?' for any
// other character, and for each byte that is not UTF-8.
std::string TeletextText(std::string_view utf8);

}  // namespace zarbex
