// One entry of the decoder registry, and the session it opens for one picture file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "imaging/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_image.h"

namespace zarbex {

// How a session's Decode writes each pixel: blue, green, red; blue, green, red, alpha; or a
// finished Colour (top byte zero), for decoders that can deliver that layout themselves and so
// spare a pass over the picture. Rows handed to a RowSink may also come in the library's own
// red, green, blue (and alpha) order, which spares rearranging rows that are only summed.
enum class SampleLayout { kBgr, kBgra, kColours, kRgb, kRgba };

// Where Decode writes: rows of `stride` bytes, top row first. The rows are zero on entry
// (black), start on a 4-byte boundary and are exactly width * 4 bytes apart, so a decoder may
// also use the whole block as one width * height raster of 32-bit values.
struct DecodeBuffer {
  unsigned char* top = nullptr;
  std::size_t stride = 0;
};

// Takes a picture's rows one at a time, top first, each in the session's layout.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void TakeRow(const unsigned char* row) = 0;
};

// How a session can deliver a picture smaller than its own size.
enum class Reducing {
  kNone,          // only whole: the loader reduces the decoded picture afterwards
  kScaledDecode,  // the library decodes straight to 1/2, 1/4 or 1/8 of the size
  kRows,          // row by row, so the loader reduces as the rows come and never holds them all
};

// One picture file being loaded: it holds the decoding library's handle and whatever the
// decoder needs of the file, which must stay in memory until the session ends.
class DecodeSession {
 public:
  virtual ~DecodeSession() = default;
  DecodeSession(const DecodeSession&) = delete;
  DecodeSession& operator=(const DecodeSession&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  SampleLayout layout() const { return layout_; }

  // Writes the picture into the buffer; called once. Damaged data after the first row leaves
  // the rest black and says so in failure_reason(). False when not one row could be read:
  // then there is no picture, and failure_reason() says why.
  virtual bool Decode(DecodeBuffer buffer) = 0;

  // How this session can deliver the picture reduced.
  virtual Reducing reducing() const { return Reducing::kNone; }

  // The memory the decoding library needs for the whole decode besides the picture itself, in
  // bytes, when that is large (libjpeg holds every coefficient of a file of several scans);
  // 0 when it needs little.
  virtual std::int64_t working_bytes() const { return 0; }

  // For kScaledDecode, before Decode: the next Decode writes the picture reduced by `factor`
  // (2, 4 or 8), each side divided rounding up.
  virtual void SetScale(int /*factor*/) {}

  // For kRows, instead of Decode: hands every row to `sink` in order, in row_layout(), with the
  // same pixels and the same failures as Decode. Rows after a fault are never handed over.
  virtual bool DecodeRows(RowSink& /*sink*/) { return false; }
  virtual SampleLayout row_layout() const { return layout(); }

  // Why the decode stopped early or what it had to fill in, in words for the user; empty when
  // the picture came whole. After a Decode that returned true this is a warning to show with
  // the picture.
  const std::string& failure_reason() const { return failure_reason_; }

 protected:
  DecodeSession(int width, int height, SampleLayout layout)
      : width_(width), height_(height), layout_(layout) {}
  void SetFailure(std::string reason) { failure_reason_ = std::move(reason); }

 private:
  int width_;
  int height_;
  SampleLayout layout_;
  std::string failure_reason_;
};

// A decoder keeps nothing of any file: everything about one load lives in its session.
class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;

  // A short name for reports and tests, e.g. "JPEG".
  virtual const char* Name() const = 0;

  // True for files this decoder alone may read: they are offered to no other decoder, even
  // when this one refuses them. Given the file's first bytes (PictureFile::head).
  virtual bool ClaimsAlone(std::span<const unsigned char> /*head*/) const { return false; }

  // A session for the picture in the file, or none. `why`, when given, receives the reason
  // when the file is in this decoder's format but cannot be read; it is left empty when the
  // file is simply not in its format. The session keeps what it needs of the file.
  std::unique_ptr<DecodeSession> Probe(const PictureFile& file, const PictureLimits& limits,
                                       std::string* why = nullptr) const {
    std::string reason;
    auto session = Open(file, limits, reason);
    if (why != nullptr) *why = session ? std::string() : std::move(reason);
    return session;
  }
  // The same for bytes in memory, which must outlive the session.
  std::unique_ptr<DecodeSession> Probe(std::span<const unsigned char> file,
                                       const PictureLimits& limits,
                                       std::string* why = nullptr) const {
    return Probe(PictureFile(file), limits, why);
  }

 protected:
  virtual std::unique_ptr<DecodeSession> Open(const PictureFile& file,
                                              const PictureLimits& limits,
                                              std::string& why) const = 0;
};

// Words from a library or the system made to read as part of a sentence: the first letter in
// lower case (unless the first word is in capitals, like a chunk name) and no final full stop.
std::string AsPhrase(std::string_view words);

// "damaged data: " and the library's words as a phrase.
std::string DamagedData(std::string_view library_words);

// For a picture that was decoded in part: "damaged data after row N of H: " and what became of
// the rest, e.g. "the rest is black", then the library's words, if any, in parentheses.
std::string DamagedAfterRow(std::int64_t rows, std::int64_t height, std::string_view rest,
                            std::string_view library_words = {});

}  // namespace zarbex
