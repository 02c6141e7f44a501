// FileWriter: a 4096-byte buffer over a temporary file that is renamed over the target.
#include "convert/file_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define ZARBEX_HAVE_FSYNC 1
#endif

namespace zarbex {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kAnyWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// A name of fixed length, so a target whose name is already at the system's limit still gets
// a temporary file; the leading dot keeps it out of ordinary folder listings.
std::string TemporaryName() {
  static std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::string name = ".zarbex-";
  std::uint64_t bits = random();
  for (int i = 0; i < 16; ++i, bits >>= 4) name += kDigits[bits & 15];
  return name + ".tmp";
}

}  // namespace

FileWriter::~FileWriter() { Discard(); }

bool FileWriter::Open(const std::string& path, std::string* error) {
  Discard();
  target_ = path;
  final_ = path;
  failed_ = false;
  used_ = 0;

  if (path.empty()) return Fail("create", error);

  std::error_code ec;
  // The file the user named is the one a link points at; replacing the link itself would
  // silently cut it loose from that file. A dangling link stays as it is and gets replaced.
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) final_ = resolved.string();
  }
  const fs::file_status existing = fs::status(final_, ec);
  const bool exists = fs::exists(existing);
  // A folder, a device or a pipe of that name must not be swapped for a file, and a
  // write-protected file keeps its protection.
  if (exists && (!fs::is_regular_file(existing) || (existing.permissions() & kAnyWrite) ==
                                                       fs::perms::none)) {
    return Fail("create", error);
  }

  const fs::path folder = fs::path(final_).parent_path();
  for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
    const fs::path candidate = folder / TemporaryName();
    // "x": never open a file that is already there, whoever made it.
    file_ = std::fopen(candidate.string().c_str(), "wbx");
    if (file_ != nullptr) {
      temporary_ = candidate.string();
    } else if (!fs::exists(fs::symlink_status(candidate, ec))) {
      break;
    }
  }
  if (file_ == nullptr) return Fail("create", error);
  std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the only buffer
  if (exists) fs::permissions(temporary_, existing.permissions(), ec);  // best effort
  return true;
}

void FileWriter::Write(std::span<const unsigned char> bytes) {
  if (file_ == nullptr) failed_ = true;
  while (!failed_ && !bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes.data(), take);
    used_ += take;
    bytes = bytes.subspan(take);
    if (used_ == kBufferSize) Flush();
  }
}

void FileWriter::Write(std::string_view bytes) {
  Write(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

bool FileWriter::Flush() {
  if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool FileWriter::Commit(std::string* error) {
  if (file_ == nullptr || failed_ || !Flush()) return Fail("write", error);
#ifdef ZARBEX_HAVE_FSYNC
  // Some file systems report a full disk only here; and the data must be on the disk before
  // the rename makes it the only copy.
  if (::fsync(::fileno(file_)) != 0) return Fail("write", error);
#endif
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) return Fail("write", error);
  std::error_code ec;
  fs::rename(temporary_, final_, ec);
  if (ec) return Fail("write", error);
  temporary_.clear();
  return true;
}

void FileWriter::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    std::error_code ec;
    fs::remove(temporary_, ec);
    temporary_.clear();
  }
  used_ = 0;
}

bool FileWriter::Fail(const char* what, std::string* error) {
  Discard();
  failed_ = true;
  if (error != nullptr) *error = std::string("Unable to ") + what + " file (" + target_ + ")";
  return false;
}

bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        std::string* error) {
  FileWriter writer;
  if (!writer.Open(path, error)) return false;
  writer.Write(bytes);
  return writer.Commit(error);
}

}  // namespace zarbex
