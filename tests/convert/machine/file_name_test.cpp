/*
 * Checks that FileNamePart keeps only what follows the last forward or back slash. It drops
 * surrounding quotes and anything after a closing quote, and gives an empty result for an empty
 * path or a trailing slash.
 */
#include "convert/machine/file_name.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

TEST(FileNamePartTest, TakesWhatFollowsTheLastSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\pics\\cat.jpg", "cat.jpg"},
      {"/home/me/my pic.bin", "my pic.bin"},
      {"a/b\\c.png", "c.png"},
      {"screen", "screen"},
      {"dir/", ""},
      {"\"quoted.bmp\"", "quoted.bmp"},
      {"C:\\x\\\"cat.jpg\" rest", "cat.jpg"},
      {"", ""},
  };
  for (auto [path, part] : cases) EXPECT_EQ(FileNamePart(path), part) << path;
}

}  // namespace
}  // namespace zarbex
