// Why a file operation failed, in the words a user reads in an error box.
#pragma once

#include <string>

namespace zarbex {

// The system's reason for an error number: "no such folder", "permission denied", "disk full",
// "is a folder", ... Error numbers without words of their own get the system's text, starting
// in lower case.
std::string SystemReason(int error_number);

}  // namespace zarbex
