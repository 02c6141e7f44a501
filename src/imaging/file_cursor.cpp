// A forward reader over a picture file, in memory or on disk.
#include "imaging/file_cursor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace zarbex {

FileCursor::FileCursor(const PictureFile& file, std::uint64_t offset) : file_(file) {
  if (file_.in_memory()) {
    std::string unused;
    const std::span<const unsigned char> bytes = file_.Whole(unused);
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes.size()));
    at_ = bytes.data() + start;
    end_ = bytes.data() + bytes.size();
    next_ = bytes.size();
    return;
  }
  buffer_.reset(new (std::nothrow) unsigned char[kPiece]);
  next_ = offset;
}

void FileCursor::Skip(std::uint64_t count) {
  const auto here = static_cast<std::uint64_t>(end_ - at_);
  if (count <= here) {
    at_ += count;
    return;
  }
  next_ += count - here;
  at_ = end_;
}

bool FileCursor::SkipPast(unsigned char value) {
  for (;;) {
    // Before the first fill there is no buffer at all, and memchr may not be given none.
    const auto* found = at_ == end_ ? nullptr
                                    : static_cast<const unsigned char*>(std::memchr(
                                          at_, value, static_cast<std::size_t>(end_ - at_)));
    if (found != nullptr) {
      at_ = found + 1;
      return true;
    }
    at_ = end_;
    if (!Fill(1)) return false;
  }
}

bool FileCursor::Fill(std::size_t count) {
  if (buffer_ == nullptr || count > kPiece) return false;
  // What is left of the buffer moves to its start, and the rest is read after it.
  const auto left = static_cast<std::size_t>(end_ - at_);
  if (left != 0) std::memmove(buffer_.get(), at_, left);
  const std::size_t got = file_.ReadAt(next_, buffer_.get() + left, kPiece - left);
  next_ += got;
  at_ = buffer_.get();
  end_ = buffer_.get() + left + got;
  return left + got >= count;
}

}  // namespace zarbex
