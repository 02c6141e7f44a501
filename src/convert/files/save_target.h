// Where a save to a path really goes, and whether the file there may be replaced.
#pragma once

#include <optional>
#include <string>

namespace zarbex {

// The file a save to path replaces or creates. A link is followed to the file it points at, so
// the link keeps pointing at the new file; a link whose file does not exist is itself replaced.
// None, with why in the system's words, when the target may not be replaced: a folder or
// anything but a regular file, a file the user may not write (write-protected, or another
// user's), another user's link in a shared folder (one anybody may write, with the sticky bit),
// a chain of links too long, or a name the system refuses.
std::optional<std::string> ResolveSaveTarget(const std::string& path, std::string* why);

// The folder that holds path: "." for a bare file name.
std::string FolderOf(const std::string& path);

}  // namespace zarbex
