/*
 * Gathers a batch's picture paths from the files and folders a user names. FindPictures passes
 * each named path to one Search, which takes a file as it is. A folder is listed in file-name
 * order: its files named or read as pictures are taken, and then, when searching recursively, its
 * subfolders are entered. Paths are deduplicated by identity, and an unreadable folder becomes a
 * problem rather than ending the search.
 */
#include "imaging/find_pictures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <system_error>

#include "imaging/decoder_registry.h"
#include "imaging/picture_file.h"
#include "imaging/picture_formats.h"

namespace zarbex {
namespace fs = std::filesystem;

// Decoders are tried in registry order: the first whose probe accepts the file answers yes, and
// one that claims the file's head alone but rejects it answers no without asking the rest. A file
// that cannot be opened is no picture.
bool IsPictureFile(const std::string& path) {
  const std::optional<PictureFile> file = PictureFile::Open(path, {}, nullptr);
  if (!file) return false;
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    if (decoder->Probe(*file, {})) return true;
    if (decoder->ClaimsAlone(file->head())) return false;
  }
  return false;
}

namespace {

// A file named as a picture is one the user expects converted: one that is not, or is damaged
// past reading, is taken so that its failure is reported rather than passed over in silence.
bool NamedAsPicture(const fs::path& path) {
  std::string suffix = path.extension().string();
  // An extension needs a dot and at least one more character; for photo.JPG the suffix becomes jpg
  // before it is compared.
  if (suffix.size() < 2) return false;
  suffix.erase(0, 1);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const PictureFormat& format : kPictureFormats) {
    for (const std::string_view word : ListedWords(format.suffixes)) {
      if (word == suffix) return true;
    }
  }
  return false;
}

// A file's identity where it can be had, its spelling otherwise: the same picture reached by two
// spellings is converted once.
std::string IdentityOf(const fs::path& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  // When canonicalising fails, the lexically normal spelling still folds a/./b.png and a/b.png
  // together.
  return error ? path.lexically_normal().string() : canonical.string();
}

class Search {
 public:
  Search(bool recursive, const std::string& skip) : recursive_(recursive) {
    if (!skip.empty()) skip_ = IdentityOf(skip);
  }

  void Take(const fs::path& path) {
    // Only the first path with a given identity is kept, so pictures stay in the order first seen.
    if (seen_.insert(IdentityOf(path)).second) found_.pictures.push_back(path.string());
  }

  void Folder(const fs::path& folder) {
    if (!skip_.empty() && IdentityOf(folder) == skip_) return;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
      found_.problems.push_back(folder.string() + ": " + error.message());
      return;
    }
    std::vector<fs::directory_entry> listed;
    for (const fs::directory_entry& entry : entries) listed.push_back(entry);
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : listed) {
      std::error_code kind_error;
      if (entry.is_regular_file(kind_error)) {
        if (NamedAsPicture(entry.path()) || IsPictureFile(entry.path().string())) {
          Take(entry.path());
        }
      } else if (recursive_ && !entry.is_symlink(kind_error) && entry.is_directory(kind_error)) {
        folders.push_back(entry.path());
      }
    }
    // Subfolders are entered only after every file of this folder has been taken.
    for (const fs::path& inner : folders) Folder(inner);
  }

  FoundPictures Result() { return std::move(found_); }

 private:
  bool recursive_;
  std::string skip_;
  std::set<std::string> seen_;
  FoundPictures found_;
};

}  // namespace

FoundPictures FindPictures(const std::vector<std::string>& paths, bool recursive,
                           const std::string& skip) {
  Search search(recursive, skip);
  for (const std::string& path : paths) {
    std::error_code error;
    // A path that is no folder, or whose kind cannot be read, is taken as a file, so its failure
    // surfaces when it is converted.
    if (fs::is_directory(path, error)) {
      search.Folder(path);
    } else {
      search.Take(path);
    }
  }
  return search.Result();
}

}  // namespace zarbex
