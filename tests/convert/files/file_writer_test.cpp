#include "convert/files/file_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"
#define ZARBEX_TEST_POSIX 1
#endif

namespace zarbex {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Installs a hook for one test and takes it away after.
class BeforeCommit {
 public:
  explicit BeforeCommit(std::function<void()> hook) { SetBeforeCommitHook(std::move(hook)); }
  ~BeforeCommit() { SetBeforeCommitHook({}); }
};

// Pieces of awkward sizes cross the buffer's edge at every offset a few times over.
TEST(FileWriterTest, PiecesAddUpAcrossBufferBoundaries) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  const std::string expected = Pattern(3 * FileWriter::kBufferSize + 123);
  FileWriter writer;
  FileError error;
  ASSERT_TRUE(writer.Open(path, &error)) << error.reason;
  std::size_t at = 0;
  for (std::size_t piece = 1; at < expected.size(); piece = piece * 3 % 4099 + 1) {
    const std::size_t take = std::min(piece, expected.size() - at);
    writer.Write(std::string_view(expected).substr(at, take));
    at += take;
  }
  ASSERT_TRUE(writer.Commit(&error)) << error.reason;
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"out.bin"});
}

TEST(FileWriterTest, TargetChangesOnlyAtCommit) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, "earlier");
  FileWriter writer;
  FileError error;
  ASSERT_TRUE(writer.Open(path, &error));
  writer.Write(Pattern(10000));
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(dir.Names().size(), 2u);  // the target and the file beside it
  ASSERT_TRUE(writer.Commit(&error));
  EXPECT_EQ(ReadFileBytes(path), Pattern(10000));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"out.bin"});
}

TEST(FileWriterTest, AbandonedFileLeavesNothingBehind) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, "earlier");
  {
    FileWriter writer;
    ASSERT_TRUE(writer.Open(path, nullptr));
    writer.Write(Pattern(5000));
  }
  FileWriter writer;
  ASSERT_TRUE(writer.Open(path, nullptr));
  writer.Write(Pattern(5000));
  writer.Discard();
  FileError error;
  EXPECT_FALSE(writer.Commit(&error));
  EXPECT_EQ(error.reason, "Unable to write file (" + path + ")");
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"out.bin"});
}

TEST(FileWriterTest, EmptyFileAndKeptPermissions) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, "earlier");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, mode);
  FileError error;
  ASSERT_TRUE(WriteFileReplacing(path, {}, &error)) << error.reason;
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(FileWriterTest, RefusesWhatIsNotAWritableFileAndSaysWhy) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  WriteFileBytes(dir.File("locked"), "kept");
  fs::permissions(dir.path() / "locked", fs::perms::owner_read);
  const struct {
    std::string path;
    std::string detail;
  } cases[] = {
      {dir.File("folder"), "is a folder"},
      {dir.File("locked"), "permission denied"},
      {dir.File("none/x"), "no such folder"},
      {dir.File("locked/x"), "no such folder"},
      {dir.File(std::string(300, 'n')), "file name too long"},
      {std::string(), "no such folder"},
  };
  for (const auto& c : cases) {
    FileError error;
    EXPECT_FALSE(WriteFileReplacing(c.path, Bytes("new"), &error)) << c.path;
    EXPECT_EQ(error.reason, "Unable to create file (" + c.path + ")");
    EXPECT_EQ(error.detail, c.detail) << c.path;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("locked")), "kept");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"folder", "locked"}));
}

// The second file cannot be moved into place once the first has been: the first is put back
// as it was (or removed again when it is new), and nothing else is left in the folder.
TEST(CommitTogetherTest, AFailedMovePutsTheFilesAlreadyMovedBack) {
  for (const bool first_existed : {true, false}) {
    TempDir dir;
    const std::string first = dir.File("a"), second = dir.File("b");
    if (first_existed) WriteFileBytes(first, "earlier a");
    WriteFileBytes(second, "earlier b");
    FileWriter a, b;
    ASSERT_TRUE(a.Open(first, nullptr));
    ASSERT_TRUE(b.Open(second, nullptr));
    a.Write("new a");
    b.Write("new b");
    // Someone makes the second target a folder just before the files are moved.
    const BeforeCommit hook([&] {
      fs::remove(second);
      fs::create_directories(fs::path(second) / "inside");
    });
    FileWriter* const pair[] = {&a, &b};
    FileError error;
    EXPECT_FALSE(CommitTogether(pair, &error));
    EXPECT_EQ(error.reason, "Unable to write file (" + second + ")");
    EXPECT_EQ(error.detail, "is a folder");
    if (first_existed) {
      EXPECT_EQ(ReadFileBytes(first), "earlier a");
      EXPECT_EQ(dir.Names(), (std::set<std::string>{"a", "b"}));
    } else {
      EXPECT_EQ(dir.Names(), std::set<std::string>{"b"});
    }
    EXPECT_TRUE(fs::is_directory(second));
  }
}

#ifdef ZARBEX_TEST_POSIX

// Anyone who can read a folder can lock it: a save waits a bounded time for such a lock, says
// that it waits, then fails with the earlier file kept, rather than hanging.
TEST(CommitTogetherTest, AFolderLockedByAnotherProgramFailsTheSaveAfterAWait) {
  TempDir dir;
  const std::string path = dir.File("kept.scr");
  ASSERT_TRUE(WriteFileReplacing(path, Bytes("earlier"), nullptr));
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);  // another open of the folder: another lock
  std::vector<std::string> notices;
  SetLockWaitNotice([&](const std::string& what) { notices.push_back(what); });
  FileError error;
  EXPECT_FALSE(WriteFileReplacing(path, Bytes("new"), &error));
  SetLockWaitNotice({});
  ::close(folder);
  EXPECT_EQ(error.reason, "Unable to write file (" + path + ")");
  EXPECT_EQ(error.detail, "another program kept its folder locked for 5 seconds");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "waiting for another program to finish saving in " + dir.path().string());
  EXPECT_EQ(dir.Names(), std::set<std::string>{"kept.scr"});
  EXPECT_TRUE(WriteFileReplacing(path, Bytes("new"), &error)) << error.detail;
}

// A save interrupted by a termination signal, while its files are complete but not yet in
// place, removes them; the signal then ends the program as it would have, and the earlier file
// is untouched. A signal the tests were started with ignored (SIGINT in a shell's background
// job) stays ignored, as the program leaves it, so it could not end the save and is not tried.
TEST(FileWriterSignalTest, TemporaryFilesGoWithTheProgram) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 &&
        (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    TempDir dir;
    const std::string first = dir.File("a"), second = dir.File("b");
    WriteFileBytes(first, "earlier a");
    testing_support::ReadySignal ready;
    const pid_t child = testing_support::StartChild([&] {
      const BeforeCommit hook([&] {
        ready.Send();
        for (;;) ::pause();
      });
      FileWriter a, b;
      if (!a.Open(first, nullptr) || !b.Open(second, nullptr)) return 2;
      a.Write(Pattern(9000));
      b.Write("new b");
      FileWriter* const pair[] = {&a, &b};
      CommitTogether(pair, nullptr);
      return 3;
    });
    ASSERT_TRUE(ready.Wait()) << signal_number;
    EXPECT_EQ(dir.Names().size(), 3u);  // the earlier file and two complete temporary files
    ::kill(child, signal_number);
    const int status = testing_support::WaitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(dir.Names(), std::set<std::string>{"a"}) << signal_number;
    EXPECT_EQ(ReadFileBytes(first), "earlier a");
  }
}

// A save killed outright (no handler runs) is finished by the next save into its folder: the
// files it had made complete are put in place as it was about to, and its leftovers go. Killed
// before its moves, during them, or before it had begun them.
TEST(CommitJournalTest, TheNextSaveFinishesASaveKilledOutright) {
  struct Case {
    const char* when;
    int killed_after;  // the move after which the save is killed; -1 before any, -2 no journal
    bool finished;     // whether the next save has the killed save's files in place
  };
  const Case cases[] = {{"before any move", -1, true},
                        {"between the moves", 0, true},
                        {"before its journal", -2, false}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string first = dir.File("SCREEN"), second = dir.File("SCREEN.inf");
    WriteFileBytes(first, "earlier dump");
    WriteFileBytes(second, "earlier inf");
    const int status = testing_support::RunInChild([&] {
      if (c.killed_after == -2) {
        SetBeforeCommitHook([] { ::raise(SIGKILL); });
      } else {
        SetMoveHook([&](int moved) {
          if (moved == c.killed_after) ::raise(SIGKILL);
        });
      }
      FileWriter a, b;
      if (!a.Open(first, nullptr) || !b.Open(second, nullptr)) return 2;
      a.Write("new dump");
      b.Write("new inf");
      FileWriter* const pair[] = {&a, &b};
      CommitTogether(pair, nullptr);
      return 3;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.when;
    EXPECT_GT(dir.Names().size(), 2u) << c.when << ": the killed save left its files";
    // Any later save into the folder, of another file.
    ASSERT_TRUE(WriteFileReplacing(dir.File("OTHER"), Bytes("other"), nullptr));
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"OTHER", "SCREEN", "SCREEN.inf"})) << c.when;
    EXPECT_EQ(ReadFileBytes(first), c.finished ? "new dump" : "earlier dump") << c.when;
    EXPECT_EQ(ReadFileBytes(second), c.finished ? "new inf" : "earlier inf") << c.when;
  }
}

// The files of a save still under way in another program are its own: the next save leaves
// them.
TEST(CommitJournalTest, ALiveSavesFilesAreLeftToIt) {
  TempDir dir;
  testing_support::ReadySignal ready;
  const pid_t child = testing_support::StartChild([&] {
    const BeforeCommit hook([&] {
      ready.Send();
      for (;;) ::pause();
    });
    FileWriter a;
    if (!a.Open(dir.File("SLOW"), nullptr)) return 2;
    a.Write("slow");
    a.Commit(nullptr);
    return 3;
  });
  ASSERT_TRUE(ready.Wait());
  ASSERT_TRUE(WriteFileReplacing(dir.File("QUICK"), Bytes("quick"), nullptr));
  EXPECT_EQ(dir.Names().size(), 2u);  // QUICK and the other save's temporary
  ::kill(child, SIGKILL);
  testing_support::WaitForChild(child);
}

constexpr uid_t kNobody = 65534;

// A rename would replace a file the user may not write, since only the folder's permission
// counts for it: another user's file is refused like the user's own write-protected one.
TEST(FileWriterUsersTest, AnotherUsersFileIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  TempDir dir;
  const fs::path folder = dir.path() / "mine";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  const std::string theirs = (folder / "theirs.scr").string();
  WriteFileBytes(theirs, "root's file");
  fs::permissions(theirs, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string own = (folder / "own.scr").string();
  const int status = testing_support::RunInChild([&] {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
    FileError error;
    if (WriteFileReplacing(theirs, Bytes("new"), &error)) return 11;
    if (error.detail != "permission denied") return 12;
    // The folder is the user's: a file of the user's own is written as ever.
    return WriteFileReplacing(own, Bytes("new"), &error) ? 0 : 13;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileBytes(theirs), "root's file");
  struct stat info {};
  ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(ReadFileBytes(own), "new");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"own.scr", "theirs.scr"}));
}

// In a folder anybody may write that has the sticky bit, a link is followed only when it is the
// user's own or the folder owner's.
TEST(FileWriterUsersTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  TempDir dir;
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string target = dir.File("target.scr");
  WriteFileBytes(target, "earlier");
  const fs::path own_link = shared / "own.scr";
  fs::create_symlink(target, own_link);

  FileError error;
  ASSERT_TRUE(WriteFileReplacing(own_link.string(), Bytes("through my link"), &error))
      << error.detail;
  EXPECT_EQ(ReadFileBytes(target), "through my link");
  EXPECT_TRUE(fs::is_symlink(own_link));

  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  const fs::path planted = shared / "planted.scr";
  fs::create_symlink(target, planted);
  ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);
  EXPECT_FALSE(WriteFileReplacing(planted.string(), Bytes("through their link"), &error));
  EXPECT_EQ(error.reason, "Unable to create file (" + planted.string() + ")");
  EXPECT_EQ(error.detail, "permission denied (another user's link in a shared folder)");
  EXPECT_EQ(ReadFileBytes(target), "through my link");
  EXPECT_TRUE(fs::is_symlink(planted));
}

#endif

}  // namespace
}  // namespace zarbex
