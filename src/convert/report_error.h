// Error reporting through one replaceable handler: the window shows a message box, a
// command-line tool prints, and by default the text is recorded so tests can read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zarbex {

// Receives the full message text, "Unfortunately an error has occurred.\n\nReason: " + reason.
using ErrorHandler = std::function<void(const std::string& message)>;

void ReportError(const std::string& reason);

std::string ErrorMessageText(const std::string& reason);

// Installs a handler and returns the previous one; an empty handler restores the recorder.
ErrorHandler SetErrorHandler(ErrorHandler handler);

// The messages the default handler has recorded since the last call, oldest first.
std::vector<std::string> TakeReportedErrors();

}  // namespace zarbex
