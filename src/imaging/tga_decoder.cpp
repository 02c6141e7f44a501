// Targa decoder: uncompressed (type 2) and run-length (type 10) true-colour files, read from the
// file a piece at a time.
#include "imaging/tga_decoder.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "imaging/file_cursor.h"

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

// One stored pixel value. At 24 and 32 bits it is blue, green, red (a fourth byte is skipped);
// at 15 and 16 bits it is five bits a channel, red highest, with bit 15 ignored.
Colour ValueColour(const unsigned char* p, int bytes_per_value) {
  if (bytes_per_value == 2) {
    const unsigned v = Little16(p);
    return MakeColour(((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8);
  }
  return MakeColour(p[2], p[1], p[0]);
}

// Walks the stored pixels in order and places them in the buffer rows: stored row i is buffer
// row i when the file says top first, otherwise buffer row height - 1 - i.
class PixelPlacer {
 public:
  PixelPlacer(DecodeBuffer buffer, int width, int height, bool top_first)
      : buffer_(buffer), width_(width), height_(height), top_first_(top_first) {}

  bool Done() const { return stored_row_ >= height_; }
  int RowsDone() const { return stored_row_; }
  std::int64_t Remaining() const {
    return std::int64_t{height_ - stored_row_} * width_ - column_;
  }

  void Put(Colour colour) {
    const int row = top_first_ ? stored_row_ : height_ - 1 - stored_row_;
    reinterpret_cast<Colour*>(buffer_.top + buffer_.stride * row)[column_] = colour;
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

// The file is read a piece at a time, never whole: a picture at the budget may come with a
// file of several hundred megabytes.
class TgaSession final : public DecodeSession {
 public:
  TgaSession(const PictureFile& file, int width, int height)
      : DecodeSession(width, height, SampleLayout::kColours), file_(file) {
    const std::span<const unsigned char> head = file_.head();
    type_ = head[2];
    bytes_per_value_ = (head[16] + 7) / 8;
    top_first_ = (head[17] & kTopFirst) != 0;
    // Pixel data follows the ID field and any colour map, whose entries take their size in bits
    // rounded up to whole bytes. The map is never used.
    pixels_at_ = kHeaderSize + head[0] + std::uint64_t{Little16(&head[5])} * ((head[7] + 7u) / 8u);
  }

  // Uncompressed rows lie at known places, so they can be read in any order.
  Reducing reducing() const override {
    return type_ == kUncompressed ? Reducing::kRows : Reducing::kNone;
  }

  // A file cut short keeps the pixels before the cut, even when that is none of them.
  bool Decode(DecodeBuffer buffer) override {
    PixelPlacer placer(buffer, width(), height(), top_first_);
    FileCursor in(file_, pixels_at_);
    if (!in.ready()) {
      SetFailure("not enough memory");
      return false;
    }
    const int bytes = bytes_per_value_;
    if (type_ == kUncompressed) {
      while (!placer.Done()) {
        const unsigned char* p = in.Take(bytes);
        if (p == nullptr) break;
        placer.Put(ValueColour(p, bytes));
      }
    } else {
      // Packets may cross row ends; the first value that would pass the end of the file stops
      // the decode.
      bool ended = false;
      while (!ended && !placer.Done()) {
        const int header = in.Next();
        if (header < 0) break;
        if (header >= 128) {
          const unsigned char* p = in.Take(bytes);
          if (p == nullptr) break;
          const Colour colour = ValueColour(p, bytes);
          const std::int64_t count = std::min<std::int64_t>(header - 127, placer.Remaining());
          for (std::int64_t i = 0; i < count; ++i) placer.Put(colour);
        } else {
          for (int i = 0; i <= header && !placer.Done(); ++i) {
            const unsigned char* p = in.Take(bytes);
            if (p == nullptr) {
              ended = true;
              break;
            }
            placer.Put(ValueColour(p, bytes));
          }
        }
      }
    }
    NoteRowsDone(placer.RowsDone());
    return true;
  }

  // The rows top first, each read from its place in the file; those the file does not hold
  // (whole) are black, as Decode leaves them.
  bool DecodeRows(RowSink& sink) override {
    const std::size_t row_bytes = static_cast<std::size_t>(width()) * bytes_per_value_;
    std::unique_ptr<unsigned char[]> stored(new (std::nothrow) unsigned char[row_bytes]);
    std::unique_ptr<Colour[]> row(new (std::nothrow) Colour[width()]);
    if (!stored || !row) {
      SetFailure("not enough memory");
      return false;
    }
    // Complete stored rows, counted from the first.
    const std::uint64_t held = file_.size() > pixels_at_ ? file_.size() - pixels_at_ : 0;
    const int rows_held = static_cast<int>(std::min<std::uint64_t>(held / row_bytes, height()));
    // A pixel value cut by the end of the file is kept by Decode as black, the whole values
    // before it in their places.
    const std::size_t partial = static_cast<std::size_t>(
        rows_held < height() ? held - std::uint64_t{row_bytes} * rows_held : 0);
    for (int y = 0; y < height(); ++y) {
      const int stored_row = top_first_ ? y : height() - 1 - y;
      std::size_t got = 0;
      if (stored_row <= rows_held) {
        const std::size_t want = stored_row < rows_held ? row_bytes : partial;
        got = file_.ReadAt(pixels_at_ + std::uint64_t{row_bytes} * stored_row, stored.get(), want);
      }
      const auto values = static_cast<int>(got / bytes_per_value_);
      for (int x = 0; x < width(); ++x) {
        row[x] = x < values ? ValueColour(&stored[static_cast<std::size_t>(x) * bytes_per_value_],
                                          bytes_per_value_)
                            : 0;
      }
      sink.TakeRow(reinterpret_cast<const unsigned char*>(row.get()));
    }
    NoteRowsDone(rows_held);
    return true;
  }

 private:
  void NoteRowsDone(int rows) {
    if (rows < height()) {
      SetFailure(DamagedAfterRow(rows, height(), "the rest is black", "the file ends early"));
    }
  }

  PictureFile file_;
  int type_ = kUncompressed;
  int bytes_per_value_ = 3;
  bool top_first_ = true;
  std::uint64_t pixels_at_ = 0;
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
    return std::make_unique<TgaSession>(source, width, height);
  }
};

}  // namespace

const PictureDecoder& TgaPictureDecoder() {
  static const TgaDecoder decoder;
  return decoder;
}

}  // namespace zarbex
