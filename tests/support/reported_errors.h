// Tests record what ReportError reports instead of printing it.
#pragma once

#include <string>
#include <vector>

namespace zarbex {

struct ReportedError {
  std::string message;  // "Unfortunately an error has occurred.\n\nReason: ..."
  std::string detail;
};

// The reports recorded since the last call, oldest first. Linking this file installs the
// recorder before any test runs.
std::vector<ReportedError> TakeReports();

// The same, messages only.
std::vector<std::string> TakeReportedErrors();

}  // namespace zarbex
