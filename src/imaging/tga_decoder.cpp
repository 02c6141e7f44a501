// Targa decoder: uncompressed (type 2) and run-length (type 10) true-colour files.
#include "imaging/tga_decoder.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zarbex {
namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr int kUncompressed = 2;
constexpr int kRunLength = 10;
constexpr unsigned char kTopFirst = 0x20;  // descriptor bit 5: the first stored row is the top

unsigned Little16(const unsigned char* p) { return p[0] | unsigned{p[1]} << 8; }

// A Targa file has no signature, so its header must make sense before the file is taken for
// one: a colour-map type of 0 or 1, a true-colour image type and a pixel depth a Targa writer
// uses. Without this, text whose third byte is 2 would be a picture of whatever size its
// bytes 12 to 15 spell.
bool PlausibleHeader(std::span<const unsigned char> file) {
  if (file.size() < kHeaderSize) return false;
  const unsigned map_type = file[1], type = file[2], depth = file[16];
  return map_type <= 1 && (type == kUncompressed || type == kRunLength) &&
         (depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// Walks the stored pixels in order and places them in the buffer rows as finished Colours:
// stored row i is buffer row i when the file says top first, otherwise buffer row
// height - 1 - i.
class PixelPlacer {
 public:
  PixelPlacer(DecodeBuffer buffer, int width, int height, bool top_first)
      : buffer_(buffer), width_(width), height_(height), top_first_(top_first) {}

  bool Done() const { return stored_row_ >= height_; }
  std::int64_t Remaining() const {
    return std::int64_t{height_ - stored_row_} * width_ - column_;
  }

  void Put(unsigned char blue, unsigned char green, unsigned char red) {
    const int row = top_first_ ? stored_row_ : height_ - 1 - stored_row_;
    auto* out = reinterpret_cast<Colour*>(buffer_.top + buffer_.stride * row);
    out[column_] = MakeColour(red, green, blue);
    if (++column_ == width_) {
      column_ = 0;
      ++stored_row_;
    }
  }

 private:
  DecodeBuffer buffer_;
  int width_;
  int height_;
  bool top_first_;
  int stored_row_ = 0;
  int column_ = 0;
};

// One stored pixel value. At 24 and 32 bits it is blue, green, red (a fourth byte is skipped);
// at 16 bits it is five bits a channel, red highest, with bit 15 ignored.
void PutValue(PixelPlacer& placer, const unsigned char* p, int depth) {
  if (depth == 16) {
    const unsigned v = Little16(p);
    placer.Put(static_cast<unsigned char>((v & 31) * 8), static_cast<unsigned char>(((v >> 5) & 31) * 8),
               static_cast<unsigned char>(((v >> 10) & 31) * 8));
  } else {
    placer.Put(p[0], p[1], p[2]);
  }
}

class TgaSession final : public DecodeSession {
 public:
  TgaSession(const PictureFile& source, std::span<const unsigned char> file, int width,
             int height)
      : DecodeSession(width, height, SampleLayout::kColours), source_(source), file_(file) {}

  // A file cut short keeps the pixels before the cut, even when that is none of them.
  bool Decode(DecodeBuffer buffer) override {
    const int type = file_[2];
    const int depth = file_[16];
    PixelPlacer placer(buffer, width(), height(), (file_[17] & kTopFirst) != 0);
    // Pixel data follows the ID field and any colour map, whose entries take their size in bits
    // rounded up to whole bytes. The map is never used.
    const std::size_t map_bytes = std::size_t{Little16(&file_[5])} * ((file_[7] + 7u) / 8u);
    std::size_t at = kHeaderSize + file_[0] + map_bytes;
    const std::size_t bytes_per_value = (depth + 7u) / 8u;
    auto value_fits = [&] { return at <= file_.size() && file_.size() - at >= bytes_per_value; };

    if (type == kUncompressed && (depth == 16 || depth == 24 || depth == 32)) {
      while (!placer.Done() && value_fits()) {
        PutValue(placer, &file_[at], depth);
        at += bytes_per_value;
      }
    } else if (type == kRunLength && (depth == 24 || depth == 32)) {
      // Packets may cross row ends; the first value that would pass the end of the file stops
      // the decode.
      bool ended = false;
      while (!ended && !placer.Done() && at < file_.size()) {
        const unsigned header = file_[at++];
        if (header >= 128) {
          if (!value_fits()) break;
          const std::int64_t count = std::min<std::int64_t>(header - 127, placer.Remaining());
          for (std::int64_t i = 0; i < count; ++i) PutValue(placer, &file_[at], depth);
          at += bytes_per_value;
        } else {
          for (unsigned i = 0; i <= header && !placer.Done(); ++i) {
            if (!value_fits()) {
              ended = true;
              break;
            }
            PutValue(placer, &file_[at], depth);
            at += bytes_per_value;
          }
        }
      }
    }
    // Other depths are accepted but not decoded: the picture stays black.
    if (!placer.Done()) SetFailure("damaged data: the pixel data ends early or is not decoded");
    return true;
  }

 private:
  PictureFile source_;  // keeps file_ in memory
  std::span<const unsigned char> file_;
};

class TgaDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "Targa"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& source, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> head = source.head();
    if (!PlausibleHeader(head)) return nullptr;
    const int width = static_cast<int>(Little16(&head[12]));
    const int height = static_cast<int>(Little16(&head[14]));
    why = PictureSizeRefusal(width, height, limits);
    if (!why.empty()) return nullptr;
    const std::span<const unsigned char> file = source.Whole(why);
    if (file.empty()) return nullptr;
    return std::make_unique<TgaSession>(source, file, width, height);
  }
};

}  // namespace

const PictureDecoder& TgaPictureDecoder() {
  static const TgaDecoder decoder;
  return decoder;
}

}  // namespace zarbex
