// Lists of formats made from the declaration.
#include "imaging/picture_formats.h"

#include <algorithm>
#include <cctype>

namespace zarbex {
namespace {

// Compares names letter by letter ignoring case; a name that is a prefix of another sorts first,
// and stable_sort keeps table order for names that differ only in case.
bool NameBefore(const PictureFormat* a, const PictureFormat* b) {
  return std::lexicographical_compare(
      a->name.begin(), a->name.end(), b->name.begin(), b->name.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
      });
}

}  // namespace

std::vector<std::string_view> ListedWords(std::string_view field) {
  std::vector<std::string_view> words;
  while (!field.empty()) {
    // With no space left, find gives npos and min turns it into the field's end. A leading or
    // doubled space gives end 0, so "jpg  jpeg" yields only "jpg" and "jpeg".
    const std::size_t end = std::min(field.find(' '), field.size());
    if (end > 0) words.push_back(field.substr(0, end));
    // At the last word end + 1 passes the size, so min empties the field and ends the loop.
    field.remove_prefix(std::min(end + 1, field.size()));
  }
  return words;
}

std::vector<const PictureFormat*> FormatsByName() {
  std::vector<const PictureFormat*> formats;
  for (const PictureFormat& format : kPictureFormats) formats.push_back(&format);
  std::stable_sort(formats.begin(), formats.end(), NameBefore);
  return formats;
}

std::string FormatNamesPhrase() {
  const std::vector<const PictureFormat*> formats = FormatsByName();
  std::string phrase;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // Three names give "A, B or C"; one name gets no separator.
    if (i > 0) phrase += i + 1 == formats.size() ? " or " : ", ";
    phrase += formats[i]->name;
  }
  return phrase;
}

const PictureFormat* FindPictureFormat(std::string_view name) {
  for (const PictureFormat& format : kPictureFormats) {
    // The match is exact and case-sensitive.
    if (format.name == name) return &format;
  }
  return nullptr;
}

}  // namespace zarbex
