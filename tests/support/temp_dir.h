// A fresh folder for one test's files, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace zarbex::testing_support {

// Owns one randomly named folder under the system temp directory for its lifetime. Copying is
// deleted so only one object ever removes the folder.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // create_directory returns false when the name already exists, so the loop draws new numbers
    // until it makes a new folder.
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("zarbex-test-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ec;
    // Every call in the destructor takes `ec`, so failures are reported there and skipped instead
    // of thrown.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Folders a test made read-only must be writable again before their files can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Symlinked folders are left alone, so permissions outside this folder are not changed.
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // The names in the folder, hidden ones included.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    // Lists direct entries only, by file name, and throws if the folder cannot be read.
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream truncates any existing file and closes at the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace zarbex::testing_support
