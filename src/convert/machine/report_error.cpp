// The error handler and its default, which prints.
#include "convert/machine/report_error.h"

#include <cstdio>
#include <utility>

namespace zarbex {
namespace {

// A function-local static is built on first use, whatever the order of static initialisation.
// While it is empty, ReportError prints instead.
ErrorHandler& Handler() {
  static ErrorHandler handler;
  return handler;
}

// This is the innermost live capture of this thread. Each capture keeps the one it replaced in
// outer_ and puts it back when destroyed, so captures must end in the reverse of the order they
// began.
thread_local ReportCapture* capturing = nullptr;

void PrintReport(const std::string& message, const std::string& detail) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
}

}  // namespace

std::string ErrorMessageText(const std::string& reason) {
  return "Unfortunately an error has occurred.\n\nReason: " + reason;
}

void ReportError(const std::string& reason, const std::string& detail) {
  // Only the reason is kept, not the full message, so that ReportAgain can pass it through
  // ReportError, which builds the message then.
  if (capturing != nullptr) {
    capturing->reports_.push_back({reason, detail});
    return;
  }
  const std::string message = ErrorMessageText(reason);
  if (Handler()) {
    Handler()(message, detail);
  } else {
    PrintReport(message, detail);
  }
}

ReportCapture::ReportCapture() : outer_(std::exchange(capturing, this)) {}

ReportCapture::~ReportCapture() { capturing = outer_; }

void ReportAgain(const std::vector<MadeReport>& reports) {
  for (const MadeReport& report : reports) ReportError(report.reason, report.detail);
}

// The previous handler is returned so the caller can put it back later.
ErrorHandler SetErrorHandler(ErrorHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace zarbex
