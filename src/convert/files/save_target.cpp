// Following links to the file a save replaces, as carefully as the system does in shared folders.
#include "convert/files/save_target.h"

#include <cerrno>
#include <filesystem>

#include "convert/files/posix_files.h"
#include "convert/files/system_reason.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// The system's own limit on a chain of links.
constexpr int kMostLinks = 40;

std::optional<std::string> Refuse(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return std::nullopt;
}

#ifdef ZARBEX_POSIX_FILES

bool Refused(std::string* why, const std::string& reason) {
  Refuse(why, reason);
  return false;
}

// In a folder anybody may write that has the sticky bit (such as /tmp), another user could plant
// a link pointing at any file of ours; like the system's protected links, such a link is
// followed only when it is the user's own or the folder owner's.
bool MayFollow(const std::string& link, const struct stat& link_info) {
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link_info.st_uid == ::geteuid() || link_info.st_uid == folder.st_uid;
}

// A rename would replace a file the user may not write (the folder being writable is enough
// for it), so the file's own permissions are checked first. No write bit at all refuses root
// too: a write-protected file keeps its protection.
bool MayReplace(const std::string& path, const struct stat& info, std::string* why) {
  if (S_ISDIR(info.st_mode)) return Refused(why, SystemReason(EISDIR));
  if (!S_ISREG(info.st_mode)) return Refused(why, "not a regular file");
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return Refused(why, SystemReason(EACCES));
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return Refused(why, SystemReason(errno));
  }
  return true;
}

}  // namespace

std::optional<std::string> ResolveSaveTarget(const std::string& path, std::string* why) {
  if (path.empty()) return Refuse(why, SystemReason(ENOENT));
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) return Refuse(why, SystemReason(errno));
      // A new file; at the end of a dangling link, the link itself.
      return links == 0 ? current : path;
    }
    if (!S_ISLNK(info.st_mode)) {
      if (!MayReplace(current, info, why)) return std::nullopt;
      return current;
    }
    if (links == kMostLinks) return Refuse(why, SystemReason(ELOOP));
    if (!MayFollow(current, info)) {
      return Refuse(why, SystemReason(EACCES) + " (another user's link in a shared folder)");
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return Refuse(why, SystemReason(ec.value()));
    current = target.is_absolute() ? target.string() : (fs::path(FolderOf(current)) / target).string();
  }
}

#else

}  // namespace

std::optional<std::string> ResolveSaveTarget(const std::string& path, std::string* why) {
  if (path.empty()) return Refuse(why, SystemReason(ENOENT));
  std::error_code ec;
  std::string current = path;
  if (fs::is_symlink(fs::symlink_status(path, ec)) && fs::exists(fs::status(path, ec))) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) current = resolved.string();
  }
  const fs::file_status existing = fs::status(current, ec);
  if (!fs::exists(existing)) return current;
  if (fs::is_directory(existing)) return Refuse(why, SystemReason(EISDIR));
  if (!fs::is_regular_file(existing)) return Refuse(why, "not a regular file");
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((existing.permissions() & kAnyWrite) == fs::perms::none) {
    return Refuse(why, SystemReason(EACCES));
  }
  return current;
}

#endif

std::string FolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace zarbex
