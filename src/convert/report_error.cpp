// The error handler and the default recorder.
#include "convert/report_error.h"

#include <utility>

namespace zarbex {
namespace {

// A function-local static, so the record exists on first use whatever order other files' statics
// start in.
std::vector<std::string>& Recorded() {
  static std::vector<std::string> messages;
  return messages;
}

ErrorHandler& Handler() {
  static ErrorHandler handler;
  return handler;
}

}  // namespace

std::string ErrorMessageText(const std::string& reason) {
  return "Unfortunately an error has occurred.\n\nReason: " + reason;
}

void ReportError(const std::string& reason) {
  const std::string message = ErrorMessageText(reason);
  // An empty handler, the default or one installed empty by SetErrorHandler, sends the message to
  // the record instead.
  if (Handler()) {
    Handler()(message);
  } else {
    Recorded().push_back(message);
  }
}

ErrorHandler SetErrorHandler(ErrorHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

// The exchange hands back the record and leaves it empty, so each message is taken once.
std::vector<std::string> TakeReportedErrors() { return std::exchange(Recorded(), {}); }

}  // namespace zarbex
