// The shared picture corpus and its reference decodings, for the loader tests.
#pragma once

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

// The absolute folder of the corpus.
std::string CorpusDir();

// Every row of expected.tsv.
std::vector<CorpusEntry> ReadCorpus();

// SHA-256, as lower-case hex, of the image's pixels as rows top first of R, G, B bytes.
std::string RasterSha256(const RasterImage& image);

std::string Sha256Hex(const unsigned char* data, std::size_t size);

}  // namespace zarbex::testing_support
