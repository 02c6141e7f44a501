// Windows Bitmap reader: OS/2 v1 to V5 headers, 1 to 32 bits per pixel, RLE4/RLE8, bit-fields.
#include "imaging/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "imaging/file_cursor.h"

namespace zarbex {

namespace {

constexpr std::int64_t kFileHeaderSize = 14;

// Compression codes of the info header. 3 and 4 mean Huffman 1D and RLE24 in OS/2 v2 headers.
enum : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpegOrRle24 = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

std::uint32_t U16(const unsigned char* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t U32(const unsigned char* p) {
  return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t S32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

std::string Unreadable(const std::string& detail) {
  return "damaged or unsupported Windows Bitmap: " + detail;
}

// One colour channel of a bit-field pixel: the mask, where it starts, and its largest value.
// The value widens to 8 bits by rounding v * 255 / max, so a 5-bit 31 gives 255. An empty mask
// gives 0; masks wider than 8 bits narrow by the same rule.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  int Widen(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    if (max == 255) return static_cast<int>(v);
    return static_cast<int>((v * 255 + max / 2) / max);
  }
};

struct BitmapHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; see top_down
  bool top_down = false;
  int bits_per_pixel = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colours_used = 0;  // 0: the full table the depth allows
  std::int64_t table_start = 0;    // where the colour table begins
  int table_entry_size = 4;        // 3 for OS/2 v1, whose entries have no fourth byte
  std::int64_t pixel_offset = 0;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

// The start of the file, enough for the headers, bit-field masks and a colour table of 256
// entries (at most 14 + 124 + 16 + 1024 bytes), or the whole file when it is shorter.
constexpr std::size_t kStartBytes = 2048;

// Reads and checks the headers of a file that starts "BM", given its first bytes (at most
// kStartBytes, all of it when shorter); an empty string when they are ones we decode.
std::string ParseHeader(std::span<const unsigned char> file, BitmapHeader& h) {
  const std::int64_t size = static_cast<std::int64_t>(file.size());
  const unsigned char* d = file.data();
  if (size < kFileHeaderSize + 4) return "file too short";
  h.pixel_offset = U32(d + 10);
  const std::int64_t header_size = U32(d + 14);
  // 12: OS/2 v1; 16 and 64: OS/2 v2 (the short form leaves the later fields zero);
  // 40: Windows info header; 52 and 56: info header with masks; 108: V4; 124: V5.
  static constexpr std::array<std::int64_t, 8> kKnownSizes = {12, 16, 40, 52, 56, 64, 108, 124};
  if (std::find(kKnownSizes.begin(), kKnownSizes.end(), header_size) == kKnownSizes.end()) {
    return "unknown header size " + std::to_string(header_size);
  }
  if (kFileHeaderSize + header_size > size) return "header cut short";
  const unsigned char* info = d + kFileHeaderSize;
  const bool os2_v2 = header_size == 16 || header_size == 64;
  std::int64_t mask_bytes = 0;
  if (header_size == 12) {
    h.width = U16(info + 4);
    h.height = U16(info + 6);
    h.bits_per_pixel = static_cast<int>(U16(info + 10));
    h.table_entry_size = 3;
  } else {
    h.width = S32(info + 4);
    h.height = S32(info + 8);  // 64-bit: negating INT_MIN is safe here
    h.bits_per_pixel = static_cast<int>(U16(info + 14));
    if (header_size >= 20) h.compression = U32(info + 16);
    if (header_size >= 36) h.colours_used = U32(info + 32);
    const bool bit_fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if (bit_fields && !os2_v2) {
      if (header_size >= 52) {
        for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + 40 + 4 * i);
      } else {
        // A 40-byte header keeps its masks right after it, before the colour table.
        mask_bytes = h.compression == kAlphaBitFields ? 16 : 12;
        if (kFileHeaderSize + header_size + mask_bytes > size) return "bit-field masks cut short";
        for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + header_size + 4 * i);
      }
    }
  }
  if (h.height < 0) {
    h.top_down = true;
    h.height = -h.height;
  }
  h.table_start = kFileHeaderSize + header_size + mask_bytes;

  const int bpp = h.bits_per_pixel;
  switch (h.compression) {
    case kRgb:
      if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return "bit count " + std::to_string(bpp);
      }
      if (bpp == 16) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
      } else if (bpp == 32) {
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
      }
      break;
    case kRle8:
    case kRle4:
      if (bpp != (h.compression == kRle8 ? 8 : 4)) {
        return "bit count " + std::to_string(bpp) + " with run-length compression";
      }
      if (h.top_down) return "top-down run-length bitmap";
      break;
    case kBitFields:
      if (os2_v2) return "OS/2 Huffman compression";
      [[fallthrough]];
    case kAlphaBitFields:
      if (bpp != 16 && bpp != 32) return "bit count " + std::to_string(bpp) + " with bit-fields";
      break;
    case kJpegOrRle24:
      return os2_v2 ? "OS/2 RLE24 compression" : "embedded JPEG";
    case kPng:
      return "embedded PNG";
    default:
      return "compression " + std::to_string(h.compression);
  }
  return {};
}

// Checks that the file holds what a header of a picture within the limits promises; an empty
// string when it does. A truncated uncompressed bitmap is refused rather than decoded in part:
// this way the check against the file size also bounds what a lying header can make us
// allocate. Only the last row may lack its padding, which some writers leave out.
std::string CheckContents(std::uint64_t file_size, const BitmapHeader& h) {
  const auto size = static_cast<std::int64_t>(file_size);
  if (h.bits_per_pixel <= 8 && h.colours_used != 0 &&
      h.table_start + static_cast<std::int64_t>(h.colours_used) * h.table_entry_size > size) {
    return "palette size " + std::to_string(h.colours_used);
  }
  if (h.pixel_offset < h.table_start || h.pixel_offset >= size) {
    return "pixel data offset " + std::to_string(h.pixel_offset);
  }
  if (h.compression == kRle8 || h.compression == kRle4) return {};
  const std::int64_t row_bits = h.width * h.bits_per_pixel;
  const std::int64_t stride = (row_bits + 31) / 32 * 4;
  const std::int64_t row_bytes = (row_bits + 7) / 8;
  if (h.pixel_offset + stride * (h.height - 1) + row_bytes > size) return "pixel data cut short";
  return {};
}

// The colour table resolved into colours, from the file's first bytes. Its length is the
// smallest of the count the header gives (or the depth's full count), what fits before the
// pixel data, and 256; indices beyond it stay black.
std::array<Colour, 256> ReadColourTable(std::span<const unsigned char> file,
                                        const BitmapHeader& h) {
  std::array<Colour, 256> table{};
  if (h.bits_per_pixel > 8) return table;
  std::int64_t count = std::int64_t{1} << h.bits_per_pixel;
  if (h.colours_used != 0) count = std::min<std::int64_t>(count, h.colours_used);
  count = std::min(count, (h.pixel_offset - h.table_start) / h.table_entry_size);
  count = std::min(count, (static_cast<std::int64_t>(file.size()) - h.table_start) /
                              h.table_entry_size);
  for (std::int64_t i = 0; i < count; ++i) {
    const unsigned char* e = file.data() + h.table_start + i * h.table_entry_size;
    table[static_cast<std::size_t>(i)] = MakeColour(e[2], e[1], e[0]);
  }
  return table;
}

void DecodeRow(const unsigned char* src, Colour* dst, int width, const BitmapHeader& h,
               const std::array<Colour, 256>& table, const Channel (&channels)[3]) {
  const int bpp = h.bits_per_pixel;
  switch (bpp) {
    case 1:
    case 2:
    case 4:
    case 8: {
      // Indices are packed from the most significant bits of each byte.
      const unsigned index_mask = (1u << bpp) - 1;
      const int per_byte = 8 / bpp;
      for (int x = 0; x < width; ++x) {
        const int shift = 8 - bpp * (1 + x % per_byte);
        dst[x] = table[(src[x / per_byte] >> shift) & index_mask];
      }
      break;
    }
    case 16:
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = U16(src + 2 * x);
        dst[x] = MakeColour(channels[0].Widen(v), channels[1].Widen(v), channels[2].Widen(v));
      }
      break;
    case 24:
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = src + 3 * x;
        dst[x] = MakeColour(p[2], p[1], p[0]);
      }
      break;
    default:  // 32
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = U32(src + 4 * x);
        dst[x] = MakeColour(channels[0].Widen(v), channels[1].Widen(v), channels[2].Widen(v));
      }
      break;
  }
}

// Rows of the picture in the decode buffer, which holds finished Colours.
Colour* RowOf(DecodeBuffer buffer, std::int64_t y) {
  return reinterpret_cast<Colour*>(buffer.top + buffer.stride * static_cast<std::size_t>(y));
}

// Rows are read one at a time from the file, in stored order; a row the file no longer holds
// (it shrank since it was checked) ends the decode. The rows read so far are returned.
std::int64_t DecodeUncompressed(const PictureFile& file, const BitmapHeader& h,
                                const std::array<Colour, 256>& table, DecodeBuffer buffer) {
  const std::int64_t stride = (h.width * h.bits_per_pixel + 31) / 32 * 4;
  const auto row_bytes = static_cast<std::size_t>((h.width * h.bits_per_pixel + 7) / 8);
  std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[row_bytes]);
  if (!row) return -1;
  const Channel channels[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
  const int width = static_cast<int>(h.width);
  for (std::int64_t i = 0; i < h.height; ++i) {
    const auto at = static_cast<std::uint64_t>(h.pixel_offset + i * stride);
    if (file.ReadAt(at, row.get(), row_bytes) != row_bytes) return i;
    DecodeRow(row.get(), RowOf(buffer, h.top_down ? i : h.height - 1 - i), width, h, table,
              channels);
  }
  return h.height;
}

// The rows a run-length decode that stopped at (x, y) has finished: a last row filled to its
// end counts, though its end-of-line code is missing.
std::int64_t RowsReached(std::int64_t x, std::int64_t y, std::int64_t width) {
  return x >= width ? y + 1 : y;
}

// RLE8 and RLE4. Each code takes at least two bytes of input and writes at most 255 pixels,
// clipped to the row, so the work is bounded by the input. Runs never wrap to the next row.
// Pixels the codes never reach (after a delta, an early end of line or of the bitmap) stay
// black. Returns the rows reached when the file ends before the end of the bitmap, otherwise
// the height; -1 when there is no memory to read with.
std::int64_t DecodeRunLength(const PictureFile& file, const BitmapHeader& h,
                             const std::array<Colour, 256>& table, DecodeBuffer buffer) {
  FileCursor in(file, static_cast<std::uint64_t>(h.pixel_offset));
  if (!in.ready()) return -1;
  const bool rle4 = h.compression == kRle4;
  const std::int64_t width = h.width;
  const std::int64_t height = h.height;
  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row
  Colour* row = RowOf(buffer, height - 1);
  for (;;) {
    const unsigned char* pair = in.Take(2);
    if (pair == nullptr) return RowsReached(x, y, width);
    const unsigned count = pair[0];
    const unsigned code = pair[1];
    if (count > 0) {
      // A run: one index for RLE8; for RLE4 two indices used in turn, high nibble first.
      const unsigned first = rle4 ? code >> 4 : code;
      const unsigned second = rle4 ? code & 15 : code;
      const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(0, width - x));
      for (std::int64_t k = 0; k < n; ++k) row[x + k] = table[(k & 1) ? second : first];
      x += count;
    } else if (code == 0) {  // end of line
      x = 0;
      if (++y >= height) break;
      row = RowOf(buffer, height - 1 - y);
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta: move right and up
      const unsigned char* move = in.Take(2);
      if (move == nullptr) return RowsReached(x, y, width);
      x += move[0];
      y += move[1];
      if (y >= height) break;
      row = RowOf(buffer, height - 1 - y);
    } else {
      // Absolute mode: `code` indices follow, padded to a whole number of 16-bit words.
      const std::size_t bytes = rle4 ? (code + 1) / 2 : code;
      std::size_t available = 0;
      const unsigned char* indices = in.TakeSome(bytes, available);
      const std::int64_t pixels =
          std::min<std::int64_t>(code, static_cast<std::int64_t>(rle4 ? available * 2 : available));
      const std::int64_t n = std::min(pixels, std::max<std::int64_t>(0, width - x));
      for (std::int64_t k = 0; k < n; ++k) {
        const unsigned index = rle4 ? (indices[k / 2] >> ((k & 1) ? 0 : 4)) & 15 : indices[k];
        row[x + k] = table[index];
      }
      if (available < bytes) return RowsReached(x, y, width);
      x += code;
      in.Skip(bytes & 1);
    }
  }
  return height;
}

// Only the headers and the colour table are held; the pixels are read from the file as they
// are decoded, so a file padded to several hundred megabytes costs no more than its picture.
class BitmapSession final : public DecodeSession {
 public:
  BitmapSession(const PictureFile& file, const BitmapHeader& header,
                const std::array<Colour, 256>& table)
      : DecodeSession(static_cast<int>(header.width), static_cast<int>(header.height),
                      SampleLayout::kColours),
        file_(file),
        header_(header),
        table_(table) {}

  // Uncompressed rows lie at known places, so they can be read in any order.
  Reducing reducing() const override {
    return RunLength() ? Reducing::kNone : Reducing::kRows;
  }

  // The rows top first, each read from its place in the file; a row the file no longer holds
  // (it shrank since it was checked) is black.
  bool DecodeRows(RowSink& sink) override {
    const BitmapHeader& h = header_;
    const std::int64_t stride = (h.width * h.bits_per_pixel + 31) / 32 * 4;
    const auto row_bytes = static_cast<std::size_t>((h.width * h.bits_per_pixel + 7) / 8);
    std::unique_ptr<unsigned char[]> stored(new (std::nothrow) unsigned char[row_bytes]);
    std::unique_ptr<Colour[]> row(new (std::nothrow) Colour[static_cast<std::size_t>(h.width)]);
    if (!stored || !row) {
      SetFailure("not enough memory");
      return false;
    }
    const Channel channels[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
    const int width = static_cast<int>(h.width);
    std::int64_t missing = 0;
    for (std::int64_t y = 0; y < h.height; ++y) {
      const std::int64_t i = h.top_down ? y : h.height - 1 - y;
      const auto at = static_cast<std::uint64_t>(h.pixel_offset + i * stride);
      if (file_.ReadAt(at, stored.get(), row_bytes) == row_bytes) {
        DecodeRow(stored.get(), row.get(), width, h, table_, channels);
      } else {
        std::fill_n(row.get(), width, Colour{0});
        ++missing;
      }
      sink.TakeRow(reinterpret_cast<const unsigned char*>(row.get()));
    }
    if (missing != 0) {
      SetFailure(DamagedAfterRow(h.height - missing, h.height, "the rest is black",
                                 "the file ends early"));
    }
    return true;
  }

  bool Decode(DecodeBuffer buffer) override {
    const bool run_length = RunLength();
    const std::int64_t rows = run_length ? DecodeRunLength(file_, header_, table_, buffer)
                                         : DecodeUncompressed(file_, header_, table_, buffer);
    if (rows < 0) {
      SetFailure("not enough memory");
      return false;
    }
    if (rows < header_.height) {
      SetFailure(DamagedAfterRow(rows, header_.height, "the rest is black", "the file ends early"));
    }
    return true;
  }

 private:
  bool RunLength() const {
    return header_.compression == kRle8 || header_.compression == kRle4;
  }

  PictureFile file_;
  BitmapHeader header_;
  std::array<Colour, 256> table_;
};

class BitmapDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "BMP"; }

  bool ClaimsAlone(std::span<const unsigned char> file) const override {
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
  }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& source, const PictureLimits& limits,
                                      std::string& why) const override {
    if (!ClaimsAlone(source.head())) return nullptr;
    const auto start_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), kStartBytes));
    std::array<unsigned char, kStartBytes> start_bytes;
    const std::span<const unsigned char> file(start_bytes.data(),
                                              source.ReadAt(0, start_bytes.data(), start_size));
    BitmapHeader header;
    if (std::string detail = ParseHeader(file, header); !detail.empty()) {
      why = Unreadable(detail);
      return nullptr;
    }
    // Before anything else that depends on the size: a run-length file a few bytes long may
    // claim the largest picture there is.
    why = PictureSizeRefusal(header.width, header.height, limits);
    if (!why.empty()) return nullptr;
    if (std::string detail = CheckContents(source.size(), header); !detail.empty()) {
      why = Unreadable(detail);
      return nullptr;
    }
    return std::make_unique<BitmapSession>(source, header, ReadColourTable(file, header));
  }
};

}  // namespace

const PictureDecoder& BmpPictureDecoder() {
  static const BitmapDecoder decoder;
  return decoder;
}

}  // namespace zarbex
