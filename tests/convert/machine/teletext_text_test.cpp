/*
 * Checks that TeletextText maps UTF-8 text to teletext set bytes: shared ASCII passes through,
 * symbols such as the pound, arrows and fractions take their set positions, and anything the set
 * lacks, controls and malformed UTF-8 become '?'.
 */
#include "convert/machine/teletext_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zarbex {
namespace {

TEST(TeletextTextTest, WritesEachCharacterInItsPlaceInTheSet) {
  const struct {
    const char* name;
    std::string utf8;
    // Expected output; note the pound becomes 0x23 while '#' moves to 0x5F.
    std::string bytes;
  } cases[] = {
      {"ascii", "Hello, 42!", "Hello, 42!"},
      {"pound and hash",
       "\xC2\xA3"
       "5 #1",
       "\x23"
       "5 \x5F"
       "1"},
      {"arrows", "\xE2\x86\x90\xE2\x86\x92\xE2\x86\x91", "\x5B\x5D\x5E"},
      {"fractions", "\xC2\xBD\xC2\xBC\xC2\xBE", "\x5C\x7B\x7D"},
      {"dash, bars, division, block", "\xE2\x80\x94\xE2\x80\x96\xC3\xB7\xE2\x96\xA0",
       "\x60\x7C\x7E\x7F"},
      {"ascii the set lacks", "[\\]^_`{|}~", "??????????"},
      {"other characters", "caf\xC3\xA9 \xE6\x97\xA5", "caf? ?"},
      {"controls", std::string("a\tb\0c", 5), "a?b?c"},
      {"not utf-8", "\xFF\xC3(\xE2\x82", "??" "(??"},
      {"overlong and surrogate", "\xC0\xA0\xED\xA0\x80", "?????"},
  };
  // Malformed input gives one '?' per byte: the overlong pair gives two, the surrogate three.
  for (const auto& c : cases) EXPECT_EQ(TeletextText(c.utf8), c.bytes) << c.name;
}

}  // namespace
}  // namespace zarbex
