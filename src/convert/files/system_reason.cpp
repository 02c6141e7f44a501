// The words for the error numbers a save meets; the rest fall back to the system's text.
#include "convert/files/system_reason.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace zarbex {
namespace {

struct ReasonWords {
  int error_number;
  const char* words;
};

// A file that cannot be created mostly means its folder is missing: the file itself is new.
constexpr ReasonWords kReasons[] = {
    {ENOENT, "no such folder"},
    {ENOTDIR, "no such folder"},
    {EACCES, "permission denied"},
    {EPERM, "permission denied"},
    {ENOSPC, "disk full"},
#ifdef EDQUOT
    {EDQUOT, "disk quota exceeded"},
#endif
    {EFBIG, "file too large"},
    {EISDIR, "is a folder"},
    {EROFS, "read-only file system"},
    {ENAMETOOLONG, "file name too long"},
#ifdef ELOOP
    {ELOOP, "too many levels of links"},
#endif
    {EIO, "input/output error"},
    {EBUSY, "file in use"},
};

}  // namespace

std::string SystemReason(int error_number) {
  for (const ReasonWords& reason : kReasons) {
    if (reason.error_number == error_number) return reason.words;
  }
  std::string text = std::strerror(error_number);
  if (!text.empty()) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace zarbex
