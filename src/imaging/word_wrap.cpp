// Filling running text into lines.
#include "imaging/word_wrap.h"

#include <algorithm>

namespace zarbex {

std::string WrapWords(std::string_view text, std::size_t width) {
  std::string wrapped;
  std::size_t line = 0;  // columns on the current line
  while (!text.empty()) {
    // find returns npos when no space is left, and the min turns that into the text's length, so
    // the last word runs to the end.
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    // The + 1 also drops the space. At the end, the min keeps the prefix within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Consecutive spaces produce empty words, which are skipped, so no double space is written.
    if (word.empty()) continue;
    // With width 10 and "hello" on the line, "world" would need 5 + 1 + 5 = 11, so the line
    // breaks. The line > 0 check puts an overlong word on its own line rather than breaking before
    // it on an empty one.
    if (line > 0 && line + 1 + word.size() > width) {
      wrapped += '\n';
      line = 0;
    }
    if (line > 0) {
      wrapped += ' ';
      ++line;
    }
    wrapped += word;
    line += word.size();
  }
  // A last line that has text also ends with a break. Empty text gives an empty result.
  if (line > 0) wrapped += '\n';
  return wrapped;
}

}  // namespace zarbex
