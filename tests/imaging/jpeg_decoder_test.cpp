// The work a JPEG's scans would take, counted from their headers before any is decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/jpeg_decoder.h"
#include "support/crafted_files.h"

namespace zarbex {
namespace {

using testing_support::Bytes;

// A scan: the ids of the components it codes and its spectral band.
struct Scan {
  std::vector<int> components;
  int first = 0;
  int last = 0;
};

// A progressive 4:4:4 JPEG of the given size and scans, each followed by one byte of coded data:
// all the headers a probe reads, and nothing worth decoding.
Bytes ProgressiveHeaders(unsigned width, unsigned height, int components,
                         const std::vector<Scan>& scans) {
  Bytes file = {0xFF, 0xD8, 0xFF, 0xC2};
  const auto put16 = [&](unsigned v) {
    file.push_back(static_cast<unsigned char>(v >> 8));
    file.push_back(static_cast<unsigned char>(v));
  };
  put16(8 + 3 * components);
  file.push_back(8);
  put16(height);
  put16(width);
  file.push_back(static_cast<unsigned char>(components));
  for (int c = 1; c <= components; ++c) file.insert(file.end(), {static_cast<unsigned char>(c), 0x11, 0});
  for (const Scan& scan : scans) {
    file.insert(file.end(), {0xFF, 0xDA});
    put16(6 + 2 * static_cast<unsigned>(scan.components.size()));
    file.push_back(static_cast<unsigned char>(scan.components.size()));
    for (int id : scan.components) file.insert(file.end(), {static_cast<unsigned char>(id), 0});
    file.insert(file.end(), {static_cast<unsigned char>(scan.first),
                             static_cast<unsigned char>(scan.last), 0, 0x00});
  }
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

// The DC of all three components, then the AC band of each component cut into pieces, `count`
// scans in all.
std::vector<Scan> ScansOf(int count) {
  std::vector<Scan> scans = {{{1, 2, 3}, 0, 0}};
  const int ac = count - 1;
  for (int c = 0; c < 3; ++c) {
    const int pieces = ac / 3 + (c < ac % 3 ? 1 : 0);
    for (int k = 0; k < pieces; ++k) scans.push_back({{c + 1}, 1 + 63 * k / pieces, 63 * (k + 1) / pieces});
  }
  return scans;
}

struct WorkCase {
  const char* name;
  unsigned width, height;
  int scans;
  const char* refusal;  // how the reason starts; empty when the probe accepts
};

void PrintTo(const WorkCase& c, std::ostream* os) { *os << c.name; }

class ScanWorkTest : public ::testing::TestWithParam<WorkCase> {};

// Refused by the probe, before a scan is decoded, or accepted.
TEST_P(ScanWorkTest, IsCountedFromTheHeaders) {
  const WorkCase& c = GetParam();
  const Bytes file = ProgressiveHeaders(c.width, c.height, 3, ScansOf(c.scans));
  std::string why;
  const auto session = JpegPictureDecoder().Probe(file, {}, &why);
  if (std::string(c.refusal).empty()) {
    EXPECT_NE(session, nullptr) << why;
  } else {
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(why.rfind(c.refusal, 0), 0u) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScanWorkTest,
    ::testing::Values(
        // At 100 megapixels 4:4:4, every scan of one component codes 100 million samples and
        // the first scan 300 million: 23 scans code 2.5 thousand million, 24 scans 2.6.
        WorkCase{"TenScansAtTheBudget", 10000, 10000, 10, ""},
        WorkCase{"TwentyThreeScansAtTheBudget", 10000, 10000, 23, ""},
        WorkCase{"TwentyFourScansAtTheBudget", 10000, 10000, 24,
                 "the JPEG's 24 scans would take more than about 10 seconds to decode"},
        WorkCase{"ThirtyTwoScansAtTheBudget", 10000, 10000, 32,
                 "the JPEG's 32 scans would take more than about 10 seconds to decode"},
        WorkCase{"ThirtyTwoScansSmall", 64, 64, 32, ""},
        WorkCase{"ThirtyThreeScansSmall", 64, 64, 33,
                 "unsupported JPEG: more than 32 progressive scans"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarbex
