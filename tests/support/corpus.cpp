// Reading expected.tsv and hashing rasters the way its reference values were made.
#include "support/corpus.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zarbex::testing_support {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right by n bits; every call here passes n from 2 to 25, so neither shift reaches 32.
std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Streaming hash: Add may be called any number of times, then Finish once; Finish pads the stream
// and leaves the object spent.
class Sha256 {
 public:
  // Bytes collect in block_, and each time 64 are gathered Compress folds them into state_ and
  // empties the block.
  void Add(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      block_[fill_++] = data[i];
      if (fill_ == 64) Compress();
    }
    // The length is counted after the loop, so the padding bytes Finish feeds through Add never
    // change the bit count it read first.
    length_ += size;
  }
  std::string Finish() {
    // Captured before padding. For 3 input bytes this gives 24; 0x80 brings fill_ to 4 and zeros
    // to 56.
    const std::uint64_t bits = length_ * 8;
    const unsigned char one = 0x80, zero = 0;
    Add(&one, 1);
    while (fill_ != 56) Add(&zero, 1);
    // The 8 length bytes go most significant first and fill the block to exactly 64, which
    // triggers the last Compress.
    for (int i = 7; i >= 0; --i) {
      const unsigned char b = static_cast<unsigned char>(bits >> (8 * i));
      Add(&b, 1);
    }
    std::string hex;
    char digits[9];
    for (std::uint32_t h : state_) {
      std::snprintf(digits, sizeof digits, "%08x", h);
      hex += digits;
    }
    return hex;
  }

 private:
  void Compress() {
    std::uint32_t w[64];
    // Words are read big-endian from the block.
    for (int i = 0; i < 16; ++i) {
      w[i] = std::uint32_t(block_[4 * i]) << 24 | std::uint32_t(block_[4 * i + 1]) << 16 |
             std::uint32_t(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
    }
    // Each later word mixes four earlier ones, so every one of the 64 rounds has its own word.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4],
                  f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                               ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const std::uint32_t t2 =
          (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // All eight variables shift down one place per round; only e and a take new values.
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    const std::uint32_t out[8] = {a, b, c, d, e, f, g, h};
    // The rounds' result is added to the running state rather than replacing it, chaining each
    // block to the ones before.
    for (int i = 0; i < 8; ++i) state_[i] += out[i];
    fill_ = 0;
  }

  std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  std::size_t fill_ = 0;
  std::uint64_t length_ = 0;
};

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

}  // namespace

std::string CorpusDir() {
  const char* chosen = std::getenv("ZARBEX_CORPUS");
  // An environment value overrides the built-in folder only when set and non-empty.
  return chosen != nullptr && *chosen != '\0' ? chosen : ZARBEX_CORPUS_DIR;
}

bool CorpusPresent() {
  std::error_code error;
  // The error_code overload reports a missing or unreadable folder as false instead of throwing.
  return std::filesystem::is_regular_file(CorpusDir() + "/expected.tsv", error);
}

std::string CorpusMissingMessage() {
  return "picture corpus not found: no expected.tsv in " + CorpusDir() +
         " (set ZARBEX_CORPUS to the corpus folder)";
}

std::vector<CorpusEntry> ReadCorpus() {
  std::vector<CorpusEntry> entries;
  std::ifstream in(CorpusDir() + "/expected.tsv");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const auto fields = Split(line, '\t');
    // Lines with fewer than 4 fields, such as blank ones, are skipped.
    if (fields.size() < 4) continue;
    CorpusEntry entry;
    entry.path = fields[0];
    // A "-" width marks an entry with no expected size or hash, which keep their defaults; any
    // other value must parse or std::stoi throws.
    if (fields[1] != "-") {
      entry.width = std::stoi(fields[1]);
      entry.height = std::stoi(fields[2]);
      entry.sha256 = fields[3];
    }
    entry.note = fields.size() > 4 ? fields[4] : "";
    for (const std::string& remark : Split(entry.note, ';')) {
      const auto at = remark.find("alt as_stored=");
      // 14 is the length of "alt as_stored=", so the alternative is the rest of that remark.
      if (at != std::string::npos) entry.accepted_alternatives.push_back(remark.substr(at + 14));
    }
    entries.push_back(entry);
  }
  return entries;
}

std::string Sha256Hex(const unsigned char* data, std::size_t size) {
  Sha256 hash;
  hash.Add(data, size);
  return hash.Finish();
}

std::string RasterSha256(const RasterImage& image) {
  Sha256 hash;
  // Only red, green and blue enter the hash, three bytes a pixel and row by row; neither alpha nor
  // the width and height are hashed.
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width()) * 3);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Colour c = image.row(y)[x];
      row[3 * x] = static_cast<unsigned char>(RedOf(c));
      row[3 * x + 1] = static_cast<unsigned char>(GreenOf(c));
      row[3 * x + 2] = static_cast<unsigned char>(BlueOf(c));
    }
    hash.Add(row.data(), row.size());
  }
  return hash.Finish();
}

}  // namespace zarbex::testing_support
