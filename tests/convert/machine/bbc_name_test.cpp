#include "convert/machine/bbc_name.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

TEST(BbcNameTest, ConvertsUtf8ToWindowsLatin1) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain.scr", "plain.scr"},
      {"caf\xC3\xA9", "caf\xE9"},          // é is 0xE9
      {"\xC3\xBF\xC3\xB7", "\xFF\xF7"},    // ÿ and ÷
      {"\xE2\x82\xAC" "5", "\x80" "5"},   // the euro sign has a byte of its own
      {"\xC5\x93uvre", "\x9Cuvre"},        // œ
      {"\xE6\x97\xA5", "_"},               // a CJK character has no byte
      {"\xF0\x9F\x98\x80!", "_!"},         // nor has an emoji
      {"\x81", "_"},                       // a stray continuation byte
      {"\xC3", "_"},                       // a cut sequence
      {"\xC0\xAF", "__"},                  // an overlong form
      {"\xED\xA0\x80", "___"},             // a surrogate
  };
  for (auto [utf8, latin1] : cases) EXPECT_EQ(ToWindowsLatin1(utf8), latin1) << utf8;
}

TEST(BbcNameTest, UpperCasesByteByByte) {
  EXPECT_EQ(UpperCaseBytes("$.my pic"), "$.MY PIC");
  EXPECT_EQ(UpperCaseBytes("\xE9\xF7\xFF\xDF\xC9"), "\xC9\xD7\xDF\xDF\xC9");
  EXPECT_EQ(UpperCaseBytes("{|}~`@[\x9C"), "{|}~`@[\x9C");
}

}  // namespace
}  // namespace zarbex
