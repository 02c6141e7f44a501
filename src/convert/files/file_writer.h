// Safe file saving: every file is written and synced to a temporary file beside its target and
// moved into place only when complete, so a failed save never destroys the earlier file; the
// files of one save are moved into place together.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zarbex {

struct FileError {
  std::string reason;  // "Unable to write file (path)": callers append " in Routine()."
  std::string detail;  // why, in the system's words ("permission denied"), or empty
};

// One file being written.
class FileWriter {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  FileWriter() = default;
  ~FileWriter();  // an unfinished file is discarded
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Starts a file that will replace path, or rather the file ResolveSaveTarget finds for it: a
  // link is followed, and a target that may not be replaced is refused here.
  bool Open(const std::string& path, FileError* error);

  // Collects bytes, writing them out each time the buffer fills. After a failure every later
  // write is refused and Commit reports it.
  void Write(std::span<const unsigned char> bytes);
  void Write(std::string_view bytes);

  // Writes out the rest, syncs, closes, and moves the file into place. On failure the temporary
  // file is removed and the target is left as it was.
  bool Commit(FileError* error);

  // Abandons the file: the temporary file is removed and the target is left as it was.
  void Discard();

  // Where the file goes: the path given, or the file a link points at.
  const std::string& final_path() const { return final_; }

 private:
  friend bool CommitTogether(std::span<FileWriter* const> writers, FileError* error);

  bool Flush();
  // Writes out the rest, syncs and closes; the temporary file stays, ready to be moved.
  bool Finish(FileError* error);
  bool Fail(const char* what, const std::string& detail, FileError* error);
  void Committed();

  std::string target_;     // the path as the caller gave it, for messages
  std::string final_;      // where the file goes
  std::string temporary_;  // beside final_
  int listed_ = -1;        // its place in the list of temporaries a signal removes
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int error_number_ = 0;  // of the first failed write, for the detail
  std::size_t used_ = 0;
  unsigned char buffer_[kBufferSize];
};

// Moves the files of one save into place, all or none: each is first written out and synced,
// and only when all are complete are they moved, in the order given, under an exclusive advisory
// lock (flock) on the folder of the first file, waited for at most kLockWaitSeconds, and with
// the termination signals held back. If a move fails, the files already moved are put back as
// they were (from a hard link to each earlier file, made just before) and every temporary file
// is removed. A reader that wants the
// files of one save takes a shared flock on that folder while it reads them. Whatever happens,
// every writer is finished with afterwards.
bool CommitTogether(std::span<FileWriter* const> writers, FileError* error);

// How long a commit waits for another process's lock on the folder before it fails.
inline constexpr int kLockWaitSeconds = 5;

// Told, once, when a commit has to wait for that lock: a front end says so to the user.
void SetLockWaitNotice(std::function<void(const std::string&)> notice);

// Called once every file of a save is complete on disk and before any is moved into place.
// Tests pause or disturb a save there; empty by default.
void SetBeforeCommitHook(std::function<void()> hook);

// Called in a commit once its journal is written (with -1) and after each file is moved into
// place (with its index). Tests kill a save there; empty by default.
void SetMoveHook(std::function<void(int moved)> hook);

// The whole of a file in one call: Open, Write and Commit.
bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        FileError* error);

}  // namespace zarbex
