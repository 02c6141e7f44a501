// Parsing of the window program's command line.
#include "app/window_arguments.h"

#include "imaging/picture_formats.h"
#include "imaging/word_wrap.h"

namespace zarbex {
namespace {

// Columns of a terminal that the usage fills.
constexpr std::size_t kUsageWidth = 80;

}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string>& arguments) {
  WindowArguments parsed;
  std::vector<std::string> pictures;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      pictures.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      parsed.help = true;
    } else {
      parsed.error = "unknown option '" + argument + "'";
      return parsed;
    }
  }
  if (parsed.help) return parsed;
  if (pictures.size() > 1) {
    parsed.error = "only one picture can be opened: '" + pictures[1] + "'";
  } else if (pictures.size() == 1) {
    if (pictures[0].empty()) {
      parsed.error = "the picture's name is empty";
    } else {
      parsed.picture = pictures[0];
    }
  }
  return parsed;
}

std::string WindowUsage() {
  return "usage: zarbex [PICTURE]\n" +
         WrapWords("Opens the window that converts a picture (" + FormatNamesPhrase() +
                       ") into a BBC Micro screen, with PICTURE already open when it is given. "
                       "zarbex-convert does the same from the command line.",
                   kUsageWidth);
}

}  // namespace zarbex
