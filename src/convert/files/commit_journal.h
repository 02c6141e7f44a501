// What lets a save cut short by a kill that no handler sees (SIGKILL, a crash) be finished by
// the next save into its folder: the names of this program's own files there, which say which
// process made them, and a journal of the moves a commit of several files is about to make.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarbex {

// A fresh name for a file of this program's own beside the user's: ".zarbex-PID-RANDOM" and the
// ending. Always the same length, so a target whose name is at the system's limit still gets
// one; the leading dot keeps it out of ordinary listings.
std::string OwnFileName(std::string_view ending);

// The moves of one commit, temporary to final, written to each folder the commit writes in and
// synced before the first of them is made, and removed once every move is made or undone.
class CommitJournal {
 public:
  using Move = std::pair<std::string, std::string>;  // temporary, final

  // Writes the journal into each folder; where it cannot be written the commit goes ahead
  // unjournalled there, as it did before journals existed.
  CommitJournal(const std::vector<std::string>& folders, const std::vector<Move>& moves);
  ~CommitJournal();
  CommitJournal(const CommitJournal&) = delete;
  CommitJournal& operator=(const CommitJournal&) = delete;

 private:
  std::vector<std::string> paths_;  // those written
};

// Finishes, from the journals in folder, every commit whose process has gone (every temporary it listed is moved
// into place, as it had been about to be: each was complete before its journal was written),
// then removes that process's other files there: temporaries never committed, backups of files
// replaced. Files of processes still running are left to them.
void RecoverInterruptedCommits(const std::string& folder);

}  // namespace zarbex
