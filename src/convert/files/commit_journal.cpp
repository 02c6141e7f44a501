#include "convert/files/commit_journal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "convert/files/posix_files.h"

#ifdef ZARBEX_POSIX_FILES
#include <signal.h>
#endif

namespace zarbex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".zarbex-";
constexpr std::string_view kJournalEnding = ".journal";
constexpr std::string_view kJournalHeader = "zarbex commit journal 1\n";
constexpr int kPidDigits = 10;
// A journal is a few paths; anything longer is not one of ours.
constexpr std::uintmax_t kLongestJournal = 1 << 20;

long ThisProcess() {
#ifdef ZARBEX_POSIX_FILES
  return static_cast<long>(::getpid());
#else
  return 0;
#endif
}

// The process that made a file of ours, from its name; none for any other name (among them the
// names older versions gave, which said nothing of their process).
std::optional<long> MakerOf(const std::string& name) {
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  if (name.size() < kPrefix.size() + kPidDigits + 1 || name[kPrefix.size() + kPidDigits] != '-') {
    return std::nullopt;
  }
  long pid = 0;
  for (int k = 0; k < kPidDigits; ++k) {
    const char c = name[kPrefix.size() + k];
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool Gone(long pid) {
#ifdef ZARBEX_POSIX_FILES
  if (pid <= 0 || pid == ThisProcess()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#else
  (void)pid;
  return false;  // no way to know: nothing is touched
#endif
}

// Each path as its length, a colon and its bytes, so that any byte may be in a name.
void AddPath(std::string& text, const std::string& path) {
  text += std::to_string(path.size()) + ':' + path + '\n';
}

std::optional<std::string> TakePath(const std::string& text, std::size_t& at) {
  const std::size_t colon = text.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 5) return std::nullopt;
  std::size_t length = 0;
  for (std::size_t k = at; k < colon; ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
    length = length * 10 + static_cast<std::size_t>(text[k] - '0');
  }
  if (colon + 1 + length >= text.size() || text[colon + 1 + length] != '\n') return std::nullopt;
  at = colon + 2 + length;
  return text.substr(colon + 1, length);
}

// The moves a journal lists; none when it is damaged (cut short while written: the commit had
// not begun, and its temporaries are simply removed).
std::optional<std::vector<CommitJournal::Move>> ReadJournal(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > kLongestJournal) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  const bool read = std::fread(text.data(), 1, text.size(), file) == text.size();
  std::fclose(file);
  if (!read || text.compare(0, kJournalHeader.size(), kJournalHeader) != 0) return std::nullopt;
  std::vector<CommitJournal::Move> moves;
  std::size_t at = kJournalHeader.size();
  while (at < text.size()) {
    if (text.compare(at, 4, "end\n") == 0 && at + 4 == text.size()) return moves;
    const std::optional<std::string> temporary = TakePath(text, at);
    const std::optional<std::string> final_path = temporary ? TakePath(text, at) : std::nullopt;
    if (!final_path) return std::nullopt;
    moves.emplace_back(*temporary, *final_path);
  }
  return std::nullopt;  // no end line: cut short
}

}  // namespace

std::string OwnFileName(std::string_view ending) {
  // One generator a thread: saves may run on several at once.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  // The process id in a fixed width, led by zeros.
  std::string pid(kPidDigits, '0');
  long rest = ThisProcess();
  for (int k = kPidDigits - 1; k >= 0 && rest > 0; --k, rest /= 10) {
    pid[k] = static_cast<char>('0' + rest % 10);
  }
  std::string name = std::string(kPrefix) + pid + '-';
  std::uint64_t bits = random();
  for (int i = 0; i < 16; ++i, bits >>= 4) name += kDigits[bits & 15];
  return name + std::string(ending);
}

CommitJournal::CommitJournal(const std::vector<std::string>& folders,
                             const std::vector<Move>& moves) {
#ifdef ZARBEX_POSIX_FILES
  std::string text(kJournalHeader);
  std::error_code error;
  for (const auto& [temporary, final_path] : moves) {
    // Absolute: the next save into the folder may be made from anywhere.
    AddPath(text, fs::absolute(temporary, error).string());
    AddPath(text, fs::absolute(final_path, error).string());
  }
  text += "end\n";
  for (const std::string& folder : folders) {
    const std::string path = (fs::path(folder) / OwnFileName(kJournalEnding)).string();
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) continue;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) == 0 && written) {
      paths_.push_back(path);
    } else {
      std::remove(path.c_str());
    }
  }
#else
  (void)folders;
  (void)moves;
#endif
}

CommitJournal::~CommitJournal() {
  for (const std::string& path : paths_) std::remove(path.c_str());
}

void RecoverInterruptedCommits(const std::string& folder) {
  std::error_code error;
  std::vector<fs::path> stale;
  for (fs::directory_iterator entries(folder.empty() ? "." : folder, error), end;
       !error && entries != end; entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    const std::optional<long> maker = MakerOf(name);
    if (maker && Gone(*maker)) stale.push_back(entries->path());
  }
  // The journals first: their temporaries are the new files, to be moved, not removed.
  for (const fs::path& path : stale) {
    if (path.extension() != kJournalEnding) continue;
    if (const auto moves = ReadJournal(path)) {
      for (const auto& [temporary, final_path] : *moves) {
        std::error_code moved;
        if (fs::exists(fs::symlink_status(temporary, moved))) fs::rename(temporary, final_path, moved);
      }
    }
    fs::remove(path, error);
  }
  for (const fs::path& path : stale) {
    std::error_code removed;
    if (path.extension() != kJournalEnding) fs::remove(path, removed);
  }
}

}  // namespace zarbex
