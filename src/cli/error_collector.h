// The reasons ReportError gives while zarbex-convert runs, kept for its error stream.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "convert/machine/report_error.h"

namespace zarbex {

// Installs itself as the error handler while it lives; one line for each reason, the detail on
// a line of its own after it.
class ErrorCollector {
 public:
  ErrorCollector()
      : previous_(SetErrorHandler([this](const std::string& message, const std::string& detail) {
          const std::string prefix = ErrorMessageText("");
          lines_.push_back(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size())
                                                         : message);
          if (!detail.empty()) lines_.push_back(detail);
        })) {}
  ~ErrorCollector() { SetErrorHandler(std::move(previous_)); }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  bool empty() const { return lines_.empty(); }
  void PrintTo(std::ostream& err) const {
    for (const std::string& line : lines_) err << "zarbex-convert: " << line << '\n';
  }

 private:
  ErrorHandler previous_;
  std::vector<std::string> lines_;
};

}  // namespace zarbex
