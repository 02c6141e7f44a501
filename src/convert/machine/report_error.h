// Error reporting through one replaceable handler: by default the report is printed on the
// error stream; the window shows a message box, and tests record it.
#pragma once

#include <functional>
#include <string>

namespace zarbex {

// Receives the full message text, "Unfortunately an error has occurred.\n\nReason: " + reason,
// and the detail: why it happened in the system's or a decoder's words ("permission denied"),
// or empty when nothing more is known.
using ErrorHandler = std::function<void(const std::string& message, const std::string& detail)>;

void ReportError(const std::string& reason, const std::string& detail = {});

std::string ErrorMessageText(const std::string& reason);

// Installs a handler and returns the previous one; an empty handler restores the default.
ErrorHandler SetErrorHandler(ErrorHandler handler);

}  // namespace zarbex
