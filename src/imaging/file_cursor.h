// Reading a picture file forward from a place in it, a piece at a time, so that a decoder can
// walk a file of any size while holding only a small part of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/picture_file.h"

namespace zarbex {

class FileCursor {
 public:
  // Reads of a file on disk go this far at a time.
  static constexpr std::size_t kPiece = 64 * 1024;

  FileCursor(const PictureFile& file, std::uint64_t offset);

  // False when the buffer could not be allocated; then nothing can be read.
  bool ready() const { return file_.in_memory() || buffer_ != nullptr; }

  // The next byte, or -1 at the end of the file.
  int Next() {
    if (at_ == end_ && !Fill(1)) return -1;  // nothing was left to keep
    return *at_++;
  }

  // The next `count` bytes (at most kPiece), in place until the next call; none when the file
  // ends first, and then the cursor is at its end.
  const unsigned char* Take(std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) < count && !Fill(count)) {
      at_ = end_;
      return nullptr;
    }
    const unsigned char* taken = at_;
    at_ += count;
    return taken;
  }

  // Up to `count` bytes (at most kPiece): all of them, or as many as the file still holds,
  // their number in `got`.
  const unsigned char* TakeSome(std::size_t count, std::size_t& got) {
    if (static_cast<std::size_t>(end_ - at_) < count) Fill(count);
    got = std::min(count, static_cast<std::size_t>(end_ - at_));
    const unsigned char* taken = at_;
    at_ += got;
    return taken;
  }

  // Passes over bytes up to the next `value`, which is taken; false when the file ends first.
  bool SkipPast(unsigned char value);

  // Passes over `count` bytes.
  void Skip(std::uint64_t count);

 private:
  // Makes at least `count` bytes available from the cursor on, or as many as the file holds;
  // false when that is fewer.
  bool Fill(std::size_t count);

  PictureFile file_;
  std::unique_ptr<unsigned char[]> buffer_;  // for a file on disk
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
  std::uint64_t next_ = 0;  // where the file is read from next
};

}  // namespace zarbex
