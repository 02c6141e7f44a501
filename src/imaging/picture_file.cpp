// Picture files in memory or read in pieces from disk.
#include "imaging/picture_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "imaging/picture_decoder.h"

namespace zarbex {
namespace {

// The system's reason for a failed file operation, in the words the loader uses.
std::string SystemReason(std::error_code error) {
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    return "no such file or folder";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "permission denied";
  }
  if (error == std::errc::is_a_directory) return "is a folder";
  return AsPhrase(error.message());
}

std::string LastSystemReason() {
  return SystemReason(std::error_code(errno, std::generic_category()));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads in pieces this large go through the file's own buffer; decoders ask for a few bytes
// at a time around chunk and marker headers.
constexpr std::size_t kFileBuffer = 64 * 1024;

template <typename Result>
Result Refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return Result();
}

}  // namespace

struct PictureFile::Contents {
  std::vector<unsigned char> owned;
  std::span<const unsigned char> bytes;  // the whole file, once it is in memory
  std::unique_ptr<std::FILE, FileCloser> file;
  std::uint64_t size = 0;
  std::uint64_t position = 0;  // of the open file
  unsigned char head[kHeadBytes] = {};
  std::size_t head_size = 0;
};

PictureFile::PictureFile(std::shared_ptr<Contents> contents) : contents_(std::move(contents)) {}

void PictureFile::SetBytes(std::span<const unsigned char> bytes) {
  Contents& c = *contents_;
  c.bytes = bytes;
  c.size = bytes.size();
  c.head_size = std::min(bytes.size(), kHeadBytes);
  if (c.head_size != 0) std::memcpy(c.head, bytes.data(), c.head_size);
}

PictureFile::PictureFile(std::span<const unsigned char> bytes)
    : contents_(std::make_shared<Contents>()) {
  SetBytes(bytes);
}

PictureFile::PictureFile(std::vector<unsigned char> bytes)
    : contents_(std::make_shared<Contents>()) {
  contents_->owned = std::move(bytes);
  SetBytes(contents_->owned);
}

std::optional<PictureFile> PictureFile::Open(const std::string& path, const PictureLimits& limits,
                                             std::string* why) {
  using Result = std::optional<PictureFile>;
  if (why != nullptr) why->clear();
  std::error_code error;
  const std::filesystem::path file_path(path);
  const auto status = std::filesystem::status(file_path, error);
  if (error) return Refuse<Result>(why, SystemReason(error));
  if (std::filesystem::is_directory(status)) return Refuse<Result>(why, "is a folder");
  // A device or a pipe could hang the read or never end.
  if (!std::filesystem::is_regular_file(status)) return Refuse<Result>(why, "not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(file_path, error);
  if (error) return Refuse<Result>(why, SystemReason(error));
  if (size == 0) return Refuse<Result>(why, "the file is empty");
  // Checked before anything is read, so a huge file costs nothing.
  if (std::string refusal = FileSizeRefusal(size, limits); !refusal.empty()) {
    return Refuse<Result>(why, std::move(refusal));
  }
  // Offsets within the file must fit the standard library's seek.
  if (size > static_cast<std::uintmax_t>(std::numeric_limits<long>::max())) {
    return Refuse<Result>(why, "the file is too large to read");
  }

  auto contents = std::make_shared<Contents>();
  contents->file.reset(std::fopen(path.c_str(), "rb"));
  if (!contents->file) return Refuse<Result>(why, LastSystemReason());
  std::setvbuf(contents->file.get(), nullptr, _IOFBF, kFileBuffer);
  contents->size = size;
  PictureFile file(std::move(contents));
  file.contents_->head_size = file.ReadAt(0, file.contents_->head, kHeadBytes);
  if (file.contents_->head_size == 0 && std::ferror(file.contents_->file.get())) {
    return Refuse<Result>(why, LastSystemReason());
  }
  return file;
}

std::optional<PictureFile> PictureFile::Read(const std::string& path, const PictureLimits& limits,
                                             std::string* why) {
  std::optional<PictureFile> file = Open(path, limits, why);
  if (!file) return std::nullopt;
  std::string reason;
  if (file->Whole(reason).empty()) return Refuse<std::optional<PictureFile>>(why, reason);
  file->contents_->file.reset();
  return file;
}

std::uint64_t PictureFile::size() const { return contents_->size; }

bool PictureFile::in_memory() const { return !contents_->file; }

std::span<const unsigned char> PictureFile::head() const {
  return {contents_->head, contents_->head_size};
}

std::size_t PictureFile::ReadAt(std::uint64_t offset, unsigned char* out,
                                std::size_t count) const {
  Contents& c = *contents_;
  if (offset >= c.size || count == 0) return 0;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, c.size - offset));
  if (!c.file) {
    std::memcpy(out, c.bytes.data() + offset, count);
    return count;
  }
  if (offset != c.position) {
    // Where long is 32 bits, a place beyond its reach reads as a read error, not a wrong place.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
        std::fseek(c.file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
      return 0;
    }
    c.position = offset;
  }
  const std::size_t got = std::fread(out, 1, count, c.file.get());
  c.position += got;
  return got;
}

std::span<const unsigned char> PictureFile::Whole(std::string& why) const {
  Contents& c = *contents_;
  if (!c.file) return c.bytes;
  if (c.size > std::numeric_limits<std::size_t>::max()) {
    why = "not enough memory to read the file";
    return {};
  }
  try {
    c.owned.resize(static_cast<std::size_t>(c.size));
  } catch (const std::bad_alloc&) {
    why = "not enough memory to read the file";
    return {};
  }
  // A file that shrank since its size was taken is read as far as it goes.
  const std::size_t got = ReadAt(0, c.owned.data(), c.owned.size());
  if (got < c.owned.size() && std::ferror(c.file.get())) {
    why = LastSystemReason();
    c.owned = {};
    return {};
  }
  c.owned.resize(got);
  c.bytes = c.owned;
  c.size = got;
  c.file.reset();
  return c.bytes;
}

}  // namespace zarbex
