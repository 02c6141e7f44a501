// The list of temporary files read by the termination signal handler: fixed storage and
// lock-free flags, since a handler may neither allocate nor take a lock.
#include "convert/files/temporary_files.h"

#include <atomic>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <unistd.h>
#define ZARBEX_POSIX_SIGNALS 1
#endif

namespace zarbex {
namespace {

// A save has at most a few temporaries at once (the dump, its catalogue file, a backup).
constexpr int kPlaces = 16;
constexpr std::size_t kLongestPath = 4096;

enum PlaceState : int { kFree, kBusy, kListed };

struct Place {
  std::atomic<int> state{kFree};
  char path[kLongestPath];
};

Place g_places[kPlaces];

#ifdef ZARBEX_POSIX_SIGNALS

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveListedFiles(int signal_number) {
  for (Place& place : g_places) {
    if (place.state.load(std::memory_order_acquire) == kListed) ::unlink(place.path);
  }
  // The handler was installed with SA_RESETHAND, so the default action is back; the signal is
  // blocked while its handler runs and takes effect as soon as the handler returns.
  ::raise(signal_number);
}

void InstallHandlerOnce() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (const int signal_number : kTerminationSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    const bool has_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (!has_default) continue;
    struct sigaction action {};
    action.sa_handler = RemoveListedFiles;
    sigemptyset(&action.sa_mask);
    for (const int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &action, nullptr);
  }
}

#endif

}  // namespace

#ifdef ZARBEX_POSIX_SIGNALS

TerminationSignalsHeld::TerminationSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kTerminationSignals) sigaddset(&held, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

#else

TerminationSignalsHeld::TerminationSignalsHeld() = default;
TerminationSignalsHeld::~TerminationSignalsHeld() = default;

#endif

int ListTemporaryFile(const std::string& path) {
  if (path.size() >= kLongestPath) return -1;
#ifdef ZARBEX_POSIX_SIGNALS
  InstallHandlerOnce();
#endif
  for (int k = 0; k < kPlaces; ++k) {
    int expected = kFree;
    if (!g_places[k].state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(g_places[k].path, path.c_str(), path.size() + 1);
    g_places[k].state.store(kListed, std::memory_order_release);
    return k;
  }
  return -1;
}

void UnlistTemporaryFile(int place) {
  if (place >= 0 && place < kPlaces) g_places[place].state.store(kFree, std::memory_order_release);
}

}  // namespace zarbex
