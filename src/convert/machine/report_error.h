// Error reporting through one replaceable handler: by default the report is printed on the
// error stream; the window shows a message box, and tests record it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zarbex {

// Receives the full message text, "Unfortunately an error has occurred.\n\nReason: " + reason,
// and the detail: why it happened in the system's or a decoder's words ("permission denied"),
// or empty when nothing more is known.
using ErrorHandler = std::function<void(const std::string& message, const std::string& detail)>;

void ReportError(const std::string& reason, const std::string& detail = {});

std::string ErrorMessageText(const std::string& reason);

// Installs a handler and returns the previous one; an empty handler restores the default.
ErrorHandler SetErrorHandler(ErrorHandler handler);

// A report as it was made: its reason and detail.
struct MadeReport {
  std::string reason;
  std::string detail;
  bool operator==(const MadeReport&) const = default;
};

// While one lives, the reports made on its thread are kept in it rather than handled: work run
// on another thread hands them back to the thread that shows them (ReportAgain). Captures nest;
// the innermost keeps.
class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  std::vector<MadeReport> Take() { return std::move(reports_); }

 private:
  friend void ReportError(const std::string& reason, const std::string& detail);
  ReportCapture* outer_;
  std::vector<MadeReport> reports_;
};

// Makes each report again, in order, on the calling thread.
void ReportAgain(const std::vector<MadeReport>& reports);

}  // namespace zarbex
