// File identity: device and inode where the file exists, else its resolved path.
#include "convert/files/file_identity.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "convert/files/posix_files.h"
#include "convert/machine/report_error.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// Set by IdentityOf: on POSIX a file that stat reaches keeps device and inode with path left
// empty; any other file keeps only its resolved path.
struct Identity {
  bool exists = false;
  std::uintmax_t device = 0, inode = 0;
  std::string path;  // for a file yet to be made: where it would be
};

// A stat failure for any reason counts as absence here, so that file falls through to the path
// comparison.
Identity IdentityOf(const std::string& path) {
  Identity identity;
  std::error_code ec;
#ifdef ZARBEX_POSIX_FILES
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
  }
#else
  identity.exists = fs::exists(path, ec);
#endif
  // Also the existing file's path where there is no inode: canonical follows every link.
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  // Where resolution fails, the absolute path is only tidied lexically, so links in it are not
  // followed.
  if (ec) resolved = fs::absolute(path, ec).lexically_normal();
  identity.path = resolved.string();
  return identity;
}

bool Same(const Identity& a, const Identity& b) {
  // A file that exists never matches one yet to be made, even when both resolve to the same path.
  if (a.exists != b.exists) return false;
#ifdef ZARBEX_POSIX_FILES
  if (a.exists) return a.device == b.device && a.inode == b.inode;
#endif
  // For example, absent "out/../a.png" and "a.png", run from the same folder, both resolve to the
  // same absolute path and so clash.
  return a.path == b.path;
}

}  // namespace

// Each output is checked against every input before the earlier outputs, so an output that repeats
// both an input and an earlier output is reported against the input.
std::optional<FileClash> FindFileClash(std::span<const NamedFile> inputs,
                                       std::span<const NamedFile> outputs) {
  std::vector<Identity> input_identities;
  for (const NamedFile& input : inputs) input_identities.push_back(IdentityOf(input.path));
  std::vector<Identity> output_identities;
  for (const NamedFile& output : outputs) {
    const Identity identity = IdentityOf(output.path);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (Same(identity, input_identities[i])) return FileClash{output, inputs[i]};
    }
    for (std::size_t o = 0; o < output_identities.size(); ++o) {
      if (Same(identity, output_identities[o])) return FileClash{output, outputs[o]};
    }
    // Only outputs that clashed with nothing are kept, since the first clash ends the search.
    output_identities.push_back(identity);
  }
  return std::nullopt;
}

bool CheckSaveTargets(std::span<const std::string> sources, std::span<const std::string> outputs,
                      const char* routine) {
  // The role given here is what the message choice below tests, so "source" must match in both
  // places.
  const auto named = [](std::span<const std::string> paths, const char* role) {
    std::vector<NamedFile> files;
    for (const std::string& path : paths) files.push_back({role, path});
    return files;
  };
  const std::optional<FileClash> clash =
      FindFileClash(named(sources, "source"), named(outputs, "output"));
  if (!clash) return true;
  const std::string& written = clash->written.path;
  const std::string& other = clash->other.path;
  if (clash->other.role == "source") {
    ReportError("Unable to replace the picture being converted (" + written + ") in " + routine +
                    "().",
                "it is the same file as the picture " + other);
  } else {
    ReportError("Unable to create file (" + written + ") in " + routine + "().",
                "it is the same file as " + other);
  }
  return false;
}

}  // namespace zarbex
