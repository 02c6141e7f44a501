// Every picture of the shared corpus through LoadPicture, against its reference decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "imaging/load_picture.h"
#include "support/corpus.h"

namespace zarbex {
namespace {

using testing_support::CorpusDir;
using testing_support::CorpusEntry;
using testing_support::RasterSha256;
using testing_support::ReadCorpus;

bool LeftOpen(const CorpusEntry& entry) {
  return entry.note.find("open:") != std::string::npos ||
         entry.note.find("unsure:") != std::string::npos;
}

// TIFF files in which no strip or tile gives a row: no picture, not the flat one that
// TIFFReadRGBAImage makes of them with stop-on-error off and that the corpus lists.
constexpr const char* kNoRowDecodes[] = {
    "tiff/libtiff/testfax3_bug_513.tiff",
    "tiff/pillow/fuzz/crash-2020-10-test.tif",
    "tiff/pillow/fuzz/crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif",
};

// Rows this loader decides otherwise than the corpus: the files above are refused, and the
// Targa depths the rules leave black are decoded as their alternative value says.
CorpusEntry Decided(CorpusEntry entry) {
  if (std::find(std::begin(kNoRowDecodes), std::end(kNoRowDecodes), entry.path) !=
      std::end(kNoRowDecodes)) {
    entry = {entry.path, 0, 0, "", {}, "reject: no strip gives a row"};
  }
  if (const auto at = entry.note.find("alt decoded="); at != std::string::npos) {
    entry.sha256 = entry.note.substr(at + 12, 64);
    entry.note = "decoded";
  }
  return entry;
}

class PictureCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureCorpusTest, EveryFileDecodesToItsReference) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const std::string format = GetParam();
  int rows = 0, matched = 0, alternates = 0, open_differences = 0;
  for (const CorpusEntry& row : ReadCorpus()) {
    if (row.path.rfind(format + "/", 0) != 0) continue;
    const CorpusEntry entry = Decided(row);
    ++rows;
    SCOPED_TRACE(entry.path);
    const auto image = LoadPicture(CorpusDir() + "/" + entry.path);
    if (entry.sha256.empty()) {
      EXPECT_EQ(image, nullptr) << "must yield none: " << entry.note;
      matched += image == nullptr;
      continue;
    }
    const bool open = LeftOpen(entry);
    if (!image) {
      if (open) {
        ++open_differences;
        std::printf("  open row differs: %s gives none\n", entry.path.c_str());
      } else {
        ADD_FAILURE() << "yields none, expected " << entry.width << "x" << entry.height;
      }
      continue;
    }
    const std::string hash = RasterSha256(*image);
    const bool same_size = image->width() == entry.width && image->height() == entry.height;
    const bool main_value = same_size && hash == entry.sha256;
    const bool alternate = same_size && std::find(entry.accepted_alternatives.begin(),
                                                  entry.accepted_alternatives.end(),
                                                  hash) != entry.accepted_alternatives.end();
    if (main_value || alternate) {
      ++matched;
      alternates += alternate && !main_value;
    } else if (open) {
      ++open_differences;
      std::printf("  open row differs: %s gives %dx%d %s\n", entry.path.c_str(), image->width(),
                  image->height(), hash.c_str());
    } else {
      ADD_FAILURE() << "gives " << image->width() << "x" << image->height() << " " << hash
                    << ", expected " << entry.width << "x" << entry.height << " " << entry.sha256;
    }
  }
  std::printf("%s: %d rows, %d match (%d by an accepted alternative), %d open rows differ\n",
              format.c_str(), rows, matched, alternates, open_differences);
  EXPECT_GT(rows, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureCorpusTest,
                         ::testing::Values("bmp", "jpeg", "png", "tga", "tiff"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zarbex
