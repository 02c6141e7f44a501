// Committing a run's planned files together.
#include "convert/files/output_plan.h"

#include <memory>

#include "convert/files/file_identity.h"
#include "convert/files/file_writer.h"
#include "convert/machine/report_error.h"

namespace zarbex {

void OutputPlan::Add(std::string path, std::vector<unsigned char> bytes, const char* routine) {
  files_.push_back({std::move(path), std::move(bytes), routine});
}

void OutputPlan::Add(std::string path, std::string_view text, const char* routine) {
  Add(std::move(path), std::vector<unsigned char>(text.begin(), text.end()), routine);
}

bool OutputPlan::Commit(std::span<const std::string> sources) const {
  if (files_.empty()) return true;
  std::vector<std::string> paths;
  for (const PlannedFile& file : files_) paths.push_back(file.path);
  if (!CheckSaveTargets(sources, paths, files_.front().routine)) return false;
  // Writers cannot move: each lives in its own allocation while the plan is written.
  std::vector<std::unique_ptr<FileWriter>> writers;
  std::vector<FileWriter*> order;
  FileError error;
  for (const PlannedFile& file : files_) {
    writers.push_back(std::make_unique<FileWriter>());
    if (!writers.back()->Open(file.path, &error)) {
      ReportError(error.reason + " in " + file.routine + "().", error.detail);
      return false;  // the writers opened so far discard their temporaries
    }
    writers.back()->Write(file.bytes);
    order.push_back(writers.back().get());
  }
  if (!CommitTogether(order, &error)) {
    // The reason names the file that failed; its routine is that of the first file that the
    // reason names, else the plan's first.
    const char* routine = files_.front().routine;
    for (const PlannedFile& file : files_) {
      if (error.reason.find(file.path) != std::string::npos) {
        routine = file.routine;
        break;
      }
    }
    ReportError(error.reason + " in " + routine + "().", error.detail);
    return false;
  }
  return true;
}

}  // namespace zarbex
