// TIFF strips that fail: the rows before the damage, or none when nothing can be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/load_picture.h"
#include "support/crafted_files.h"

namespace zarbex {
namespace {

using testing_support::Bytes;
using testing_support::TiffFile;

constexpr std::uint16_t kPackBits = 32773;

// PackBits: a header byte n below 128 copies the next n + 1 bytes; 128 does nothing.
const Bytes kTwoRowsOfFour = {3, 10, 20, 30, 40, 3, 50, 60, 70, 80};
const Bytes kNoData = {128};

// The file with its one strip said to start far beyond its end.
Bytes WithStripOutsideTheFile(Bytes file) {
  const std::size_t directory = file[4] | file[5] << 8 | file[6] << 16 | std::size_t{file[7]} << 24;
  const std::size_t strip_offsets = directory + 2 + 12 * 5 + 8;  // the sixth entry's value
  for (int i = 0; i < 4; ++i) file[strip_offsets + i] = 0x7F;
  return file;
}

TEST(TiffDecodeTest, StripsGiveTheirRows) {
  std::string why;
  const auto image =
      LoadPictureFromMemory(TiffFile(4, 2, kPackBits, 2, {kTwoRowsOfFour}), {}, &why);
  ASSERT_NE(image, nullptr) << why;
  EXPECT_EQ(why, "");
  std::vector<int> greys;
  for (std::size_t i = 0; i < image->pixel_count(); ++i) greys.push_back(RedOf(image->pixels()[i]));
  EXPECT_EQ(greys, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
}

// A damaged strip after a good one keeps the good rows and says what went wrong.
TEST(TiffDecodeTest, DamageAfterTheFirstStripKeepsItsRows) {
  std::string why;
  const auto image =
      LoadPictureFromMemory(TiffFile(4, 4, kPackBits, 2, {kTwoRowsOfFour, kNoData}), {}, &why);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(why.rfind("damaged data: ", 0), 0u) << why;
  EXPECT_EQ(RedOf(image->pixels()[0]), 10);
  EXPECT_EQ(RedOf(image->pixels()[7]), 80);
}

TEST(TiffDecodeTest, StripOutsideTheFileIsNoPicture) {
  const Bytes file = WithStripOutsideTheFile(TiffFile(4, 2, kPackBits, 2, {kTwoRowsOfFour}));
  std::string why;
  EXPECT_EQ(LoadPictureFromMemory(file, {}, &why), nullptr);
  EXPECT_EQ(why.rfind("damaged data: ", 0), 0u) << why;
}

}  // namespace
}  // namespace zarbex
