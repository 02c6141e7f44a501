// The recording error handler every test binary installs.
#include "support/reported_errors.h"

#include <utility>

#include "convert/machine/report_error.h"

namespace zarbex {
namespace {

std::vector<ReportedError>& Recorded() {
  static std::vector<ReportedError> reports;
  return reports;
}

void Record(const std::string& message, const std::string& detail) {
  Recorded().push_back({message, detail});
}

// Installed at start-up; a test that installs its own handler puts this one back after.
[[maybe_unused]] const bool kInstalled = (SetErrorHandler(Record), true);

}  // namespace

std::vector<ReportedError> TakeReports() { return std::exchange(Recorded(), {}); }

std::vector<std::string> TakeReportedErrors() {
  std::vector<std::string> messages;
  for (ReportedError& report : TakeReports()) messages.push_back(std::move(report.message));
  return messages;
}

}  // namespace zarbex
