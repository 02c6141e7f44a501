// The catalogue line read back, and the mode table searched by screen address and length.
#include "convert/machine/catalogue_reader.h"

#include <algorithm>

#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// Eight hexadecimal digits make 32 bits, so with a 32-bit unsigned no digit is shifted out of the
// value.
constexpr std::size_t kMaxHexDigits = 8;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any run of separators splits fields, and leading or trailing separators add no empty field: "
// $.A  3000\t" gives "$.A" and "3000". The views point into text, so text must outlive them.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end > at) fields.push_back(text.substr(at, end - at));
    at = end;
  }
  return fields;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// None for empty text, more than eight digits or any character that is not a hexadecimal digit, so
// a prefix such as '&' is refused. "3000" gives 0x3000.
std::optional<unsigned> ParseHex(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxHexDigits) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return value;
}

// &FFFF3000 and &FF3000 are the I/O processor's &3000: the high digits only say "not the
// second processor".
std::optional<unsigned> ParseAddress(std::string_view digits) {
  const std::optional<unsigned> value = ParseHex(digits);
  // Four digits or fewer are already an I/O processor address and are returned unchanged.
  if (!value || digits.size() <= 4) return value;
  const std::string_view high = digits.substr(0, digits.size() - 4);
  // "FFFF3000" has high digits "FFFF", all F, and gives 0x3000. "0FFF3000" and "12343000" keep
  // their full values.
  if (high.find_first_not_of("fF") == std::string_view::npos) return *value & 0xFFFF;
  return value;
}

}  // namespace

std::optional<CatalogueEntry> ParseCatalogueLine(std::string_view text) {
  const std::vector<std::string_view> fields = Fields(text);
  // The fields are name, load, exec and length, in that order; a fifth field and any after it are
  // never looked at.
  if (fields.size() < 4) return std::nullopt;
  const auto load = ParseAddress(fields[1]);
  const auto exec = ParseAddress(fields[2]);
  const auto length = ParseHex(fields[3]);
  if (!load || !exec || !length) return std::nullopt;
  return CatalogueEntry{std::string(fields[0]), *load, *exec, *length};
}

std::vector<int> ModesForScreen(unsigned load_address, unsigned length) {
  std::vector<int> modes;
  for (const ScreenMode& mode : ModeTable) {
    if (mode.load_address == load_address && mode.screen_length == length) {
      modes.push_back(mode.number);
    }
  }
  return modes;
}

std::vector<int> ModesOfLength(std::size_t length) {
  std::vector<int> modes;
  for (const ScreenMode& mode : ModeTable) {
    if (mode.screen_length == length) modes.push_back(mode.number);
  }
  return modes;
}

// Sorting makes the choices read in number order, whatever order the table keeps.
std::string EveryModeChoice() {
  std::vector<int> numbers;
  for (const ScreenMode& mode : ModeTable) numbers.push_back(mode.number);
  std::sort(numbers.begin(), numbers.end());
  return ModeChoices(numbers);
}

// {0, 1, 2} gives "0, 1 or 2"; {2} gives "2"; an empty list gives "".
std::string ModeChoices(const std::vector<int>& modes) {
  std::string text;
  for (std::size_t k = 0; k < modes.size(); ++k) {
    if (k > 0) text += k + 1 == modes.size() ? " or " : ", ";
    text += std::to_string(modes[k]);
  }
  return text;
}

}  // namespace zarbex
