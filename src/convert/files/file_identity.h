// Whether files named differently are one and the same, so a save never replaces the picture it
// was made from or another file of the same run.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace zarbex {

// A file as the user named it: its role ("INPUT", "--disc", ...) and its path.
struct NamedFile {
  std::string role;
  std::string path;
};

struct FileClash {
  NamedFile written;  // a file about to be written
  NamedFile other;    // the input or earlier output it would replace
};

// The first output that is the same file as an input or as an earlier output, checked in the
// order given; none when every output is a file of its own. Two paths name the same file when
// both exist with the same device and inode (links, hard links and other spellings included),
// or when neither exists and both resolve to the same path.
std::optional<FileClash> FindFileClash(std::span<const NamedFile> inputs,
                                       std::span<const NamedFile> outputs);

// Refuses, through ReportError naming the routine, a save whose outputs include one of sources
// (the pictures being converted) or the same file twice; true when every output is a file of
// its own and the save may go ahead.
bool CheckSaveTargets(std::span<const std::string> sources, std::span<const std::string> outputs,
                      const char* routine);

}  // namespace zarbex
