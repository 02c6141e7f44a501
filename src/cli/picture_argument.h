// A picture named on zarbex-convert's command line with settings of its own after its name:
// "title.png@mode=2", "photo.jpg@mode=1@palette=black,red,yellow,white".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imaging/colour.h"

namespace zarbex {

// What a picture's own settings change; what is not given comes from the options.
struct PictureSettings {
  std::optional<int> mode;                     // a mode number of the ModeTable
  std::optional<std::vector<Colour>> palette;  // its mode's slot colours, in slot order
  bool empty() const { return !mode && !palette; }
};

struct PictureArgument {
  std::string path;
  PictureSettings settings;
};

struct ParsedPictureArgument {
  PictureArgument picture;
  std::string error;  // empty when the argument is good
};

// Splits an argument into the file name and its settings. The settings start at the first '@'
// that is followed by a word of letters and '=' (so "me@home.png" is a file name) and are
// separated by '@': mode=N and palette=LIST, each at most once. An unknown setting, a bad value
// or an empty file name is an error that names the argument.
ParsedPictureArgument ParsePictureArgument(const std::string& argument);

// Colour names (black, red, green, yellow, blue, magenta, cyan, white) or digits 0-7 separated
// by commas; none when any is neither.
std::optional<std::vector<Colour>> ParsePaletteList(const std::string& list);

}  // namespace zarbex
