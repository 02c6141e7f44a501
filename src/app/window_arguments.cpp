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
    // A picture is anything after "--", or any argument not starting with a dash; a lone "-" or an
    // empty argument also counts as one, being shorter than 2.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      pictures.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      parsed.help = true;
    } else if (argument == "--version") {
      parsed.version = true;
    } else {
      // The first unknown option stops the parse at once; a help or version flag seen before it
      // stays set beside the error.
      parsed.error = "unknown option '" + argument + "'";
      return parsed;
    }
  }
  // Asked for help or the version, the pictures are neither opened nor checked, so extra or empty
  // ones give no error.
  if (parsed.help || parsed.version) return parsed;
  if (pictures.size() > 1) {
    // With several pictures the second is named and none is opened: "a.png b.png" reports 'b.png'.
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

WindowArguments EarlyWindowRequest(const std::vector<std::string>& arguments) {
  WindowArguments request;
  for (const std::string& argument : arguments) {
    // Unlike the full parse, unknown options are passed over here rather than refused, so Qt's own
    // options and pictures do no harm.
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help") request.help = true;
    if (argument == "--version") request.version = true;
  }
  // Asked for both, the usage, which names the version too.
  if (request.help) request.version = false;
  return request;
}

std::string WindowUsage() {
  // Only the description in the middle is wrapped to kUsageWidth; the lines before and after it
  // are laid out as written.
  return "usage: zarbex [PICTURE]\n"
         "       zarbex --help | --version\n" +
         WrapWords("Opens the window that converts a picture (" + FormatNamesPhrase() +
                       ") into a BBC Micro screen, with PICTURE already open when it is given. "
                       "zarbex-convert does the same from the command line.",
                   kUsageWidth) +
         "\n"
         "  -h, --help  print this summary and exit\n"
         "  --version   print the version and exit\n"
         "  --          end the options: a PICTURE named after it may start with a dash\n"
         "Qt's own options, such as -platform NAME, are accepted too. The window needs a\n"
         "display; on the offscreen platform (QT_QPA_PLATFORM=offscreen) it starts, opens\n"
         "PICTURE, and closes again at once, which checks that it can run.\n"
         "\n"
         "Examples:\n"
         "  zarbex holiday.jpg\n"
         "  zarbex -- -dash.png\n";
}

// Ends with a newline, like the usage, so either can be printed as it is.
std::string WindowVersion() { return std::string("zarbex ") + ZARBEX_VERSION + "\n"; }

}  // namespace zarbex
