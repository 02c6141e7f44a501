// Picture files assembled byte by byte, for headers and data no encoder would write.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace zarbex::testing_support {

using Bytes = std::vector<unsigned char>;

inline void AppendBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void AppendLittle(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// One PNG chunk: length, type, data and the CRC over type and data.
inline Bytes PngChunk(std::string_view type, const Bytes& data) {
  Bytes chunk;
  AppendBig32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  AppendBig32(chunk, static_cast<std::uint32_t>(crc));
  return chunk;
}

// An 8-bit RGB PNG of the given size whose one IDAT chunk holds `image_data` as it is.
inline Bytes PngFile(std::uint32_t width, std::uint32_t height, const Bytes& image_data) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  AppendBig32(header, width);
  AppendBig32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  for (const Bytes& chunk : {PngChunk("IHDR", header), PngChunk("IDAT", image_data), PngChunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// A little-endian 8-bit greyscale TIFF with the given strips, stored as they are.
inline Bytes TiffFile(std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                      std::uint32_t rows_per_strip, const std::vector<Bytes>& strips) {
  Bytes file = {'I', 'I', 42, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> offsets, counts;
  for (const Bytes& strip : strips) {
    offsets.push_back(static_cast<std::uint32_t>(file.size()));
    counts.push_back(static_cast<std::uint32_t>(strip.size()));
    file.insert(file.end(), strip.begin(), strip.end());
  }
  if (file.size() % 2 != 0) file.push_back(0);
  // Arrays of more than one value live outside the directory, after it.
  const std::uint32_t entries = 9;
  const std::uint32_t directory = static_cast<std::uint32_t>(file.size());
  const std::uint32_t arrays = directory + 2 + 12 * entries + 4;
  const auto n = static_cast<std::uint32_t>(strips.size());
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<unsigned char>(directory >> (8 * i));
  AppendLittle(file, entries, 2);
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    AppendLittle(file, tag, 2);
    AppendLittle(file, type, 2);
    AppendLittle(file, count, 4);
    AppendLittle(file, value, 4);
  };
  constexpr std::uint16_t kShort = 3, kLong = 4;
  entry(256, kLong, 1, width);
  entry(257, kLong, 1, height);
  entry(258, kShort, 1, 8);
  entry(259, kShort, 1, compression);
  entry(262, kShort, 1, 1);  // black is zero
  entry(273, kLong, n, n == 1 ? offsets[0] : arrays);
  entry(277, kShort, 1, 1);
  entry(278, kLong, 1, rows_per_strip);
  entry(279, kLong, n, n == 1 ? counts[0] : arrays + 4 * n);
  AppendLittle(file, 0, 4);  // no next directory
  if (n > 1) {
    for (std::uint32_t v : offsets) AppendLittle(file, v, 4);
    for (std::uint32_t v : counts) AppendLittle(file, v, 4);
  }
  return file;
}

}  // namespace zarbex::testing_support
