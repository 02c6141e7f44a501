// Wording shared by the picture loader and its decoders.
#include "imaging/picture_decoder.h"

#include <cctype>

namespace zarbex {

std::string AsPhrase(std::string_view words) {
  while (!words.empty() && (words.back() == '.' || words.back() == '\n' || words.back() == ' ')) {
    words.remove_suffix(1);
  }
  std::string phrase(words);
  // A word in capitals (a chunk name such as "IDAT") keeps them.
  const bool capitals = phrase.size() >= 2 && std::isupper(static_cast<unsigned char>(phrase[1]));
  if (!phrase.empty() && !capitals) {
    phrase[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(phrase[0])));
  }
  return phrase;
}

std::string DamagedData(std::string_view library_words) {
  const std::string phrase = AsPhrase(library_words);
  return phrase.empty() ? "damaged data" : "damaged data: " + phrase;
}

std::string DamagedAfterRow(std::int64_t rows, std::int64_t height, std::string_view rest,
                            std::string_view library_words) {
  std::string text = "damaged data after row " + std::to_string(rows) + " of " +
                     std::to_string(height) + ": " + std::string(rest);
  const std::string words = AsPhrase(library_words);
  if (!words.empty()) text += " (" + words + ")";
  return text;
}

}  // namespace zarbex
