// The bytes of a picture file as decoders read them: all in memory, or read in pieces from the
// file on disk, so a large file need not be held whole while its picture is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture_limits.h"

namespace zarbex {

// A handle: copies share the same bytes (and the same open file), so a decode session may keep
// one for as long as it reads. Used on one thread at a time.
class PictureFile {
 public:
  // Enough of the start of a file to recognise any format by.
  static constexpr std::size_t kHeadBytes = 64;

  // A view of bytes that the caller keeps alive while this or a copy is in use.
  explicit PictureFile(std::span<const unsigned char> bytes);
  // Bytes this handle owns.
  explicit PictureFile(std::vector<unsigned char> bytes);

  // The file at `path`, left on disk and read as decoders ask; none, with the reason in `why`,
  // when it is not a regular file that can be opened, is empty or is larger than any picture
  // within the limits could need.
  static std::optional<PictureFile> Open(const std::string& path, const PictureLimits& limits,
                                         std::string* why = nullptr);
  // The same checks, then the whole file read into memory and owned.
  static std::optional<PictureFile> Read(const std::string& path, const PictureLimits& limits,
                                         std::string* why = nullptr);

  std::uint64_t size() const;
  bool in_memory() const;
  // The first kHeadBytes bytes, or the whole file when it is shorter.
  std::span<const unsigned char> head() const;

  // Copies up to `count` bytes from `offset` into `out`; fewer only at the end of the file or
  // after a read error.
  std::size_t ReadAt(std::uint64_t offset, unsigned char* out, std::size_t count) const;

  // The whole file in memory; a file on disk is read on the first call and kept. Empty, with
  // the reason in `why`, when it cannot be had.
  std::span<const unsigned char> Whole(std::string& why) const;

 private:
  struct Contents;
  explicit PictureFile(std::shared_ptr<Contents> contents);
  void SetBytes(std::span<const unsigned char> bytes);

  std::shared_ptr<Contents> contents_;
};

}  // namespace zarbex
