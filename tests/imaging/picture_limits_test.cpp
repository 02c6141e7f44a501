// The picture budget's checks, at and around their edges.
#include "imaging/picture_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zarbex {
namespace {

TEST(PictureLimitsTest, PictureSizeRefusals) {
  const struct {
    std::int64_t width, height, max_pixels;
    const char* reason;
  } cases[] = {
      {10000, 10000, kDefaultMaxPixels, ""},
      {32767, 1, kDefaultMaxPixels, ""},
      {10001, 10000, kDefaultMaxPixels,
       "the picture is 10001 x 10000 pixels, more than the budget of 100 megapixels (--max-pixels)"},
      // Sizes whose product overflows 64 bits are still compared correctly.
      {0xFFFFFFFF, 0xFFFFFFFF, kDefaultMaxPixels,
       "the picture is 4294967295 x 4294967295 pixels, more than the budget of 100 megapixels "
       "(--max-pixels)"},
      {32768, 2, kDefaultMaxPixels, "the picture is 32768 x 2 pixels, wider or taller than 32767 pixels"},
      {0, 5, kDefaultMaxPixels, "damaged data: the header gives a size of 0 x 5 pixels"},
      {7, -1, kDefaultMaxPixels, "damaged data: the header gives a size of 7 x -1 pixels"},
      {3, 3, 8, "the picture is 3 x 3 pixels, more than the budget of 8 pixels (--max-pixels)"},
      {3, 3, 9, ""},
      {1, 1, 0, "the picture is 1 x 1 pixels, more than the budget of 0 pixels (--max-pixels)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(PictureSizeRefusal(c.width, c.height, PictureLimits{c.max_pixels}), c.reason);
  }
}

// 8 bytes for each pixel of the budget, plus 64 MB, and never more than an image could need
// however far the budget is raised.
TEST(PictureLimitsTest, FileSizeFollowsTheBudget) {
  EXPECT_EQ(MaxFileBytes({}), 864'000'000u);
  EXPECT_EQ(FileSizeRefusal(864'000'000, {}), "");
  EXPECT_EQ(FileSizeRefusal(3'221'225'472, {}),
            "the file is 3221 MB, larger than any picture within the budget of 100 megapixels "
            "(--max-pixels) needs");
  EXPECT_EQ(MaxFileBytes({.max_pixels = INT64_MAX}), MaxFileBytes({.max_pixels = 32767LL * 32767}));
  EXPECT_EQ(MaxFileBytes({.max_pixels = -5}), 64'000'000u);
  EXPECT_EQ(LibraryMemoryCap({}), 816'000'000);
}

}  // namespace
}  // namespace zarbex
