// Unicode characters to the teletext character set's bytes.
#include "convert/machine/teletext_text.h"

#include <cstdint>

namespace zarbex {
namespace {

constexpr char kMissing = '?';

struct Place {
  char32_t character;
  char byte;
};

// Where the set differs from ASCII: these characters have places of their own, and the ASCII
// characters whose places they take show as missing.
constexpr Place kPlaces[] = {
    {U'#', 0x5F},       {U'\u00A3', 0x23},  // £
    {U'\u2190', 0x5B},  {U'\u00BD', 0x5C},  // ← ½
    {U'\u2192', 0x5D},  {U'\u2191', 0x5E},  // → ↑
    {U'\u2014', 0x60},  {U'\u2015', 0x60},  // — ―
    {U'\u00BC', 0x7B},  {U'\u2016', 0x7C},  // ¼ ‖
    {U'\u00BE', 0x7D},  {U'\u00F7', 0x7E},  // ¾ ÷
    {U'\u25A0', 0x7F},  {U'\u2588', 0x7F},  // ■ █
};
constexpr std::u32string_view kNotInTheSet = U"[\\]^_`{|}~";

char ByteFor(char32_t c) {
  for (const Place& place : kPlaces) {
    if (place.character == c) return place.byte;
  }
  if (c < 0x20 || c > 0x7E || kNotInTheSet.find(c) != std::u32string_view::npos) {
    return kMissing;
  }
  return static_cast<char>(c);
}

// The length of the UTF-8 sequence a lead byte starts, or 0 for a byte that starts none.
int SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string TeletextText(std::string_view utf8) {
  std::string bytes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[at]);
    const int length = SequenceLength(lead);
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = length > 0 && at + length <= utf8.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[at + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not characters either.
    if (whole && length > 1) {
      static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      whole = c >= kLeast[length] && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    }
    if (!whole) {
      bytes += kMissing;
      ++at;
      continue;
    }
    bytes += ByteFor(c);
    at += static_cast<std::size_t>(length);
  }
  return bytes;
}

}  // namespace zarbex
