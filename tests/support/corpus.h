// The shared picture corpus and its reference decodings, for the loader tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex::testing_support {

struct CorpusEntry {
  std::string path;    // relative to the corpus folder
  int width = 0;       // 0 when the load must yield none
  int height = 0;
  std::string sha256;  // of the RGB24 raster; empty when the load must yield none
  std::vector<std::string> accepted_alternatives;  // "alt as_stored=" hashes, also accepted
  std::string note;
};

// Names the row in test output by its path, not by the bytes of the record.
inline void PrintTo(const CorpusEntry& entry, std::ostream* os) { *os << entry.path; }

// The corpus folder: $ZARBEX_CORPUS when set, else the shared folder beside the checkout.
std::string CorpusDir();

// Whether the corpus folder holds its list of reference decodings.
bool CorpusPresent();

// One line saying where the corpus was looked for and how to point the tests at it.
std::string CorpusMissingMessage();

// Every row of expected.tsv.
std::vector<CorpusEntry> ReadCorpus();

// SHA-256, as lower-case hex, of the image's pixels as rows top first of R, G, B bytes.
std::string RasterSha256(const RasterImage& image);

std::string Sha256Hex(const unsigned char* data, std::size_t size);

}  // namespace zarbex::testing_support

// The first statement of every test that reads the corpus: without it the test is skipped, not
// failed, so a checkout without the shared folder still runs everything else.
#define ZARBEX_SKIP_WITHOUT_CORPUS()                                            \
  do {                                                                          \
    if (!::zarbex::testing_support::CorpusPresent()) {                          \
      GTEST_SKIP() << ::zarbex::testing_support::CorpusMissingMessage();        \
    }                                                                           \
  } while (false)
