// A small, independent reader of DFS single-sided images, so tests check what a DFS would see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarbex::testing_support {

struct DfsEntry {
  char directory;
  bool locked;
  std::string name;         // spaces at the end removed
  std::uint32_t load;       // 18-bit catalogue fields
  std::uint32_t exec;
  std::uint32_t length;
  int start_sector;
  std::vector<unsigned char> data;
};

struct DfsCatalogue {
  std::string title;  // up to the first NUL
  int cycle;
  int boot_option;
  int sectors;
  std::vector<DfsEntry> entries;  // in catalogue order
};

// None when the catalogue is malformed or a file lies outside the image.
inline std::optional<DfsCatalogue> ReadDfsCatalogue(const std::vector<unsigned char>& image) {
  if (image.size() < 512 || image.size() % 256 != 0) return std::nullopt;
  const unsigned char* s0 = image.data();
  const unsigned char* s1 = image.data() + 256;
  DfsCatalogue cat;
  for (int i = 0; i < 12; ++i) {
    const unsigned char c = i < 8 ? s0[i] : s1[i - 8];
    if (c == 0) break;
    cat.title += static_cast<char>(c);
  }
  cat.cycle = s1[4];
  cat.boot_option = (s1[6] >> 4) & 3;
  cat.sectors = (s1[6] & 3) << 8 | s1[7];
  if (s1[5] % 8 != 0 || s1[5] / 8 > 31) return std::nullopt;
  for (int k = 0; k < s1[5] / 8; ++k) {
    const unsigned char* n = s0 + 8 + 8 * k;
    const unsigned char* f = s1 + 8 + 8 * k;
    DfsEntry e;
    e.name.assign(reinterpret_cast<const char*>(n), 7);
    e.name.erase(e.name.find_last_not_of(' ') + 1);
    e.directory = static_cast<char>(n[7] & 0x7F);
    e.locked = (n[7] & 0x80) != 0;
    const int high = f[6];
    e.load = f[0] | f[1] << 8 | ((high >> 2) & 3) << 16;
    e.exec = f[2] | f[3] << 8 | ((high >> 6) & 3) << 16;
    e.length = f[4] | f[5] << 8 | ((high >> 4) & 3) << 16;
    e.start_sector = f[7] | (high & 3) << 8;
    const std::size_t begin = static_cast<std::size_t>(e.start_sector) * 256;
    if (begin + e.length > image.size()) return std::nullopt;
    e.data.assign(image.begin() + begin, image.begin() + begin + e.length);
    cat.entries.push_back(e);
  }
  return cat;
}

// One side of a double-sided image, whose tracks of 10 sectors alternate between the sides;
// empty when the image is not two sides of 80 tracks.
inline std::vector<unsigned char> DsdSide(const std::vector<unsigned char>& image, int side) {
  constexpr std::size_t kTrack = 10 * 256, kTracks = 80;
  if (image.size() != 2 * kTracks * kTrack) return {};
  std::vector<unsigned char> bytes;
  for (std::size_t track = 0; track < kTracks; ++track) {
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>((2 * track + side) * kTrack);
    bytes.insert(bytes.end(), begin, begin + kTrack);
  }
  return bytes;
}

}  // namespace zarbex::testing_support
