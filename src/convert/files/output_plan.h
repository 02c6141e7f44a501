// Every file a run writes, listed before any is written: checked together against the run's
// inputs and against each other, written to temporaries beside their targets, and committed
// together, so that a run either replaces all of its files or none of them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarbex {

struct PlannedFile {
  std::string path;                  // as the user gave it; a link is followed when written
  std::vector<unsigned char> bytes;  // the whole file
  const char* routine;               // named in the reason of a failure: "WriteBBCScreen"
};

class OutputPlan {
 public:
  void Add(std::string path, std::vector<unsigned char> bytes, const char* routine);
  void Add(std::string path, std::string_view text, const char* routine);

  const std::vector<PlannedFile>& files() const { return files_; }
  bool empty() const { return files_.empty(); }

  // Refuses, before anything is written, a plan in which a file is one of `sources` (the
  // pictures the run read) or is planned twice; then writes every file to a temporary and
  // moves them all into place together (CommitTogether). After any failure, which is reported
  // through ReportError with the routine of the file concerned, every earlier file is as it
  // was. Whether every file was written.
  bool Commit(std::span<const std::string> sources = {}) const;

 private:
  std::vector<PlannedFile> files_;
};

}  // namespace zarbex
