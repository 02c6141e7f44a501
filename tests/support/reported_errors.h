// Tests record what ReportError reports instead of printing it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarbex {

struct ReportedError {
  std::string message;  // "Unfortunately an error has occurred.\n\nReason: ..."
  std::string detail;

  friend bool operator==(const ReportedError&, const ReportedError&) = default;
  friend void PrintTo(const ReportedError& report, std::ostream* out) {
    *out << "{\"" << report.message << "\", \"" << report.detail << "\"}";
  }
};

// The reports recorded since the last call, oldest first. Linking this file installs the
// recorder before any test runs.
std::vector<ReportedError> TakeReports();

// The same, messages only.
std::vector<std::string> TakeReportedErrors();

}  // namespace zarbex
