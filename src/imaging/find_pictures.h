// The pictures among files and folders a user names at once: a batch's inputs.
#pragma once

#include <string>
#include <vector>

namespace zarbex {

// Whether the file at path is a picture in a format a registered decoder reads, judged by its
// content, whatever its name.
bool IsPictureFile(const std::string& path);

struct FoundPictures {
  std::vector<std::string> pictures;  // in the order named, each folder's in name order
  std::vector<std::string> problems;  // folders that could not be read, with the reason
};

// Each named file is taken as it is (one that is no picture fails when it is converted, and
// says why); each named folder gives the regular files in it that are pictures or are named
// as one (so that a damaged picture is reported, not passed over), and with
// `recursive` those of its folders too, never entering `skip` (where a batch writes) nor a
// folder reached through a link, so that no search loops. A file named twice is taken once.
FoundPictures FindPictures(const std::vector<std::string>& paths, bool recursive,
                           const std::string& skip = {});

}  // namespace zarbex
