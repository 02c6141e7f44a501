// FileWriter: a 4096-byte buffer over a temporary file that is renamed over the target, and the
// commit that moves the files of one save into place together.
#include "convert/files/file_writer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "convert/files/commit_journal.h"
#include "convert/files/posix_files.h"
#include "convert/files/save_target.h"
#include "convert/files/system_reason.h"
#include "convert/files/temporary_files.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

std::function<void(const std::string&)>& LockWaitNotice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

std::function<void()>& BeforeCommitHook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void(int)>& MoveHook() {
  static std::function<void(int)> hook;
  return hook;
}

std::string TemporaryName() { return OwnFileName(".tmp"); }

#ifdef ZARBEX_POSIX_FILES

// The lock is taken on the folder rather than on a lock file: it leaves nothing behind in the
// user's folder, needs no write permission of its own, and every writer of a pair finds the same
// folder because the catalogue file's name is made from the dump's resolved path. flock rather
// than fcntl: fcntl locks belong to the process and are lost when any descriptor of the file is
// closed, and an exclusive fcntl lock needs a descriptor open for writing, which a folder cannot
// have. Where the folder cannot be opened or locked the save goes ahead unlocked. Any process
// that can read the folder can hold its lock, so the wait for it is bounded: a save that cannot
// have it in kLockWaitSeconds fails rather than hanging.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    int result;
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // Any failure but another holder (a file system without locks) lets the save go ahead.
    if (result == 0 || errno != EWOULDBLOCK) return;
    if (LockWaitNotice()) {
      LockWaitNotice()("waiting for another program to finish saving in " + folder);
    }
    // A blocking wait is queued by the system, so readers that take and give back the lock in
    // turn cannot starve it as polling could; it runs on a thread of its own so that the wait
    // can end. A wait given up leaves the descriptor to that thread, which closes it if the
    // lock ever comes.
    struct Attempt {
      std::mutex mutex;
      std::condition_variable changed;
      bool locked = false;
      bool abandoned = false;
    };
    const auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, fd = fd_] {
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      const std::lock_guard<std::mutex> guard(attempt->mutex);
      attempt->locked = true;
      if (attempt->abandoned) ::close(fd);
      attempt->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(attempt->mutex);
    if (!attempt->changed.wait_for(guard, std::chrono::seconds(kLockWaitSeconds),
                                   [&] { return attempt->locked; })) {
      attempt->abandoned = true;
      fd_ = -1;
      held_ = false;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False when another process kept the folder locked for the whole wait.
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = true;
};

// A rename is only lasting once the folder that holds the new name is on disk too.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A second name for an existing file, so it can be put back after the rename that replaces it.
std::string BackUp(const std::string& path) {
  const std::string backup = (fs::path(FolderOf(path)) / TemporaryName()).string();
  return ::link(path.c_str(), backup.c_str()) == 0 ? backup : std::string();
}

#else

class FolderLock {
 public:
  explicit FolderLock(const std::string&) {}
  bool held() const { return true; }
};

void SyncFolder(const std::string&) {}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string BackUp(const std::string&) { return {}; }

#endif

bool Rename(const std::string& from, const std::string& to, int* error_number) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec && error_number != nullptr) *error_number = ec.value();
  return !ec;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

FileWriter::~FileWriter() { Discard(); }

bool FileWriter::Open(const std::string& path, FileError* error) {
  Discard();
  target_ = path;
  final_ = path;
  failed_ = false;
  error_number_ = 0;
  used_ = 0;

  std::string why;
  const std::optional<std::string> resolved = ResolveSaveTarget(path, &why);
  if (!resolved) return Fail("create", why, error);
  final_ = *resolved;
  std::error_code ec;
  const fs::file_status existing = fs::status(final_, ec);

  const fs::path folder = fs::path(final_).parent_path();
  int error_number = 0;
  for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
    const std::string candidate = (folder / TemporaryName()).string();
    // Listed in the same breath as it is made, so no signal can fall between the two.
    const TerminationSignalsHeld held;
    // "x": never open a file that is already there, whoever made it.
    file_ = std::fopen(candidate.c_str(), "wbx");
    if (file_ != nullptr) {
      temporary_ = candidate;
      listed_ = ListTemporaryFile(candidate);
    } else {
      error_number = errno;
      if (error_number != EEXIST) break;
    }
  }
  if (file_ == nullptr) return Fail("create", SystemReason(error_number), error);
  std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the only buffer
  if (fs::exists(existing)) fs::permissions(temporary_, existing.permissions(), ec);  // best effort
  return true;
}

void FileWriter::Write(std::span<const unsigned char> bytes) {
  if (file_ == nullptr) failed_ = true;
  while (!failed_ && !bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes.data(), take);
    used_ += take;
    bytes = bytes.subspan(take);
    if (used_ == kBufferSize) Flush();
  }
}

void FileWriter::Write(std::string_view bytes) {
  Write(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

bool FileWriter::Flush() {
  if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) {
    if (!failed_) error_number_ = errno;
    failed_ = true;
  }
  used_ = 0;
  return !failed_;
}

bool FileWriter::Finish(FileError* error) {
  const auto failed = [&](int error_number) {
    return Fail("write", error_number != 0 ? SystemReason(error_number) : std::string(), error);
  };
  if (file_ == nullptr || failed_ || !Flush()) return failed(error_number_);
#ifdef ZARBEX_POSIX_FILES
  // Some file systems report a full disk only here; and the data must be on the disk before
  // the rename makes it the only copy.
  if (::fsync(::fileno(file_)) != 0) return failed(errno);
#endif
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) return failed(errno);
  return true;
}

bool FileWriter::Commit(FileError* error) {
  FileWriter* const self[] = {this};
  return CommitTogether(self, error);
}

void FileWriter::Committed() {
  UnlistTemporaryFile(std::exchange(listed_, -1));
  temporary_.clear();
}

void FileWriter::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    RemoveFile(temporary_);
    temporary_.clear();
  }
  UnlistTemporaryFile(std::exchange(listed_, -1));
  used_ = 0;
}

bool FileWriter::Fail(const char* what, const std::string& detail, FileError* error) {
  Discard();
  failed_ = true;
  if (error != nullptr) {
    error->reason = std::string("Unable to ") + what + " file (" + target_ + ")";
    error->detail = detail;
  }
  return false;
}

bool CommitTogether(std::span<FileWriter* const> writers, FileError* error) {
  const auto discard_all = [&] {
    for (FileWriter* writer : writers) writer->Discard();
  };
  for (FileWriter* writer : writers) {
    if (!writer->Finish(error)) {
      discard_all();
      return false;
    }
  }
  if (writers.empty()) return true;
  if (BeforeCommitHook()) BeforeCommitHook()();

  // The folder lock keeps other programs out; the saves of this one, which may run on several
  // threads, take turns here first, so that none waits on its own program as on another.
  static std::mutex committing;
  const std::lock_guard<std::mutex> turn(committing);
  const FolderLock lock(FolderOf(writers.front()->final_));
  if (!lock.held()) {
    if (error != nullptr) {
      *error = {"Unable to write file (" + writers.front()->target_ + ")",
                "another program kept its folder locked for " +
                    std::to_string(kLockWaitSeconds) + " seconds"};
    }
    discard_all();
    return false;
  }
  // A signal now would split the save: it waits until every file is in place or put back.
  const TerminationSignalsHeld held;
  std::vector<std::string> folders;
  for (FileWriter* writer : writers) {
    const std::string folder = FolderOf(writer->final_);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  // A save of an earlier run killed outright is finished before this one starts, once for each
  // folder in the life of the program.
  static std::set<std::string> recovered;
  for (const std::string& folder : folders) {
    if (recovered.insert(folder).second) RecoverInterruptedCommits(folder);
  }
  // Only a kill no handler sees can stop the moves of several files half-way; the journal lets
  // the next save finish them.
  std::optional<CommitJournal> journal;
  if (writers.size() > 1) {
    std::vector<CommitJournal::Move> moves;
    for (FileWriter* writer : writers) moves.emplace_back(writer->temporary_, writer->final_);
    journal.emplace(folders, moves);
  }
  if (MoveHook()) MoveHook()(-1);
  struct Earlier {
    bool existed = false;
    std::string backup;  // empty when there is none
  };
  std::vector<Earlier> earlier(writers.size());
  // The last file moved never needs putting back.
  for (std::size_t k = 0; k + 1 < writers.size(); ++k) {
    earlier[k].existed = IsFile(writers[k]->final_);
    if (earlier[k].existed) earlier[k].backup = BackUp(writers[k]->final_);
  }

  bool done = true;
  for (std::size_t k = 0; k < writers.size() && done; ++k) {
    FileWriter& writer = *writers[k];
    int error_number = 0;
    if (Rename(writer.temporary_, writer.final_, &error_number)) {
      writer.Committed();
      if (MoveHook()) MoveHook()(static_cast<int>(k));
      continue;
    }
    done = false;
    std::string detail = SystemReason(error_number);
    for (std::size_t j = k; j-- > 0;) {
      const std::string& moved = writers[j]->final_;
      const bool put_back = !earlier[j].backup.empty()
                                ? Rename(earlier[j].backup, moved, nullptr)
                                : !earlier[j].existed && (RemoveFile(moved), !IsFile(moved));
      if (put_back) {
        earlier[j].backup.clear();
      } else {
        detail += "; " + moved + " was already replaced and its earlier file could not be put back";
      }
    }
    if (error != nullptr) *error = {"Unable to write file (" + writer.target_ + ")", detail};
  }
  for (const Earlier& e : earlier) {
    if (!e.backup.empty()) RemoveFile(e.backup);
  }
  if (!done) {
    discard_all();
    return false;
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return true;
}

void SetBeforeCommitHook(std::function<void()> hook) { BeforeCommitHook() = std::move(hook); }

void SetMoveHook(std::function<void(int moved)> hook) { MoveHook() = std::move(hook); }

void SetLockWaitNotice(std::function<void(const std::string&)> notice) {
  LockWaitNotice() = std::move(notice);
}

bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        FileError* error) {
  FileWriter writer;
  if (!writer.Open(path, error)) return false;
  writer.Write(bytes);
  return writer.Commit(error);
}

}  // namespace zarbex
