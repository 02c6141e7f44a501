// Safe file saving: output is buffered into a temporary file beside the target and moved into
// place only when complete, so a failed save never destroys the earlier file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace zarbex {

// One file being written. Failures leave an error text such as "Unable to write file (path)"
// naming the target path; callers append " in Routine()." to make their reason.
class FileWriter {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  FileWriter() = default;
  ~FileWriter();  // an unfinished file is discarded
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Starts a file that will replace path. An existing target must be a regular file that is
  // not write-protected; a symbolic link is followed, so the file it points at is replaced.
  bool Open(const std::string& path, std::string* error);

  // Collects bytes, writing them out each time the buffer fills. After a failure every later
  // write is refused and Commit reports it.
  void Write(std::span<const unsigned char> bytes);
  void Write(std::string_view bytes);

  // Writes out the rest, closes, and moves the file into place. On failure the temporary file
  // is removed and the target is left as it was.
  bool Commit(std::string* error);

  // Abandons the file: the temporary file is removed and the target is left as it was.
  void Discard();

 private:
  bool Flush();
  bool Fail(const char* what, std::string* error);

  std::string target_;     // the path as the caller gave it, for messages
  std::string final_;      // where the file goes: target_, or the file a link points at
  std::string temporary_;  // beside final_
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::size_t used_ = 0;
  unsigned char buffer_[kBufferSize];
};

// The whole of a file in one call: Open, Write and Commit.
bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        std::string* error);

}  // namespace zarbex
