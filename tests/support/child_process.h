// Parts of a test that run in a child process: a save interrupted by a signal, a save by
// another user, writers racing each other.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace zarbex::testing_support {

// Runs body in a forked child that exits with body's result and never returns into the test;
// the test's expectations cannot be checked there, so body says what went wrong by its result.
inline pid_t StartChild(const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered before the fork is written twice
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// The child's wait status.
inline int WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

inline int RunInChild(const std::function<int()>& body) { return WaitForChild(StartChild(body)); }

// One byte from one process to another: "I have got this far".
class ReadySignal {
 public:
  ReadySignal() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~ReadySignal() {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  ReadySignal(const ReadySignal&) = delete;
  ReadySignal& operator=(const ReadySignal&) = delete;

  void Send() const {
    const char byte = 1;
    [[maybe_unused]] const auto sent = ::write(fds_[1], &byte, 1);
  }
  // False when the other process ended without sending.
  bool Wait() {
    ::close(fds_[1]);
    fds_[1] = -1;
    char byte = 0;
    return ::read(fds_[0], &byte, 1) == 1;
  }

 private:
  int fds_[2];
};

}  // namespace zarbex::testing_support
