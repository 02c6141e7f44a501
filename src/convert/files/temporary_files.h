// Temporary files that must not outlive an interrupted save: SIGINT, SIGTERM and SIGHUP remove
// them before the signal ends the program as it would have anyway.
#pragma once

#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <signal.h>
#endif

namespace zarbex {

// Holds back the termination signals on this thread while alive; one that arrives meanwhile is
// acted on when it ends. Steps that must not be cut in two (creating a temporary and listing
// it, moving files of one save into place) run under it.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
#if defined(__unix__) || defined(__APPLE__)
  sigset_t saved_;
#endif
};

// Lists path for removal on a termination signal and returns its place in the list, or -1 when
// the list is full or the path too long for it (the file is then removed only by its owner).
// The first call installs the handler for each termination signal that still has its default
// action; a program that handles a signal itself keeps its handler.
int ListTemporaryFile(const std::string& path);

// Takes a file off the list, once it has been moved into place or removed; -1 is ignored.
void UnlistTemporaryFile(int place);

}  // namespace zarbex
