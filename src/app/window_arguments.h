// The window program's command line: at most one picture, opened once the window is shown.
#pragma once

#include <string>
#include <vector>

namespace zarbex {

struct WindowArguments {
  std::string picture;  // empty: start without one
  bool help = false;
  bool version = false;
  std::string error;  // empty when the command line is good
};

// Parses the arguments after the program name, once Qt has taken out its own. "--" ends the
// options, so that a picture whose name starts with '-' can still be named.
WindowArguments ParseWindowArguments(const std::vector<std::string>& arguments);

// Whether the arguments before "--", taken as the program got them, ask for the usage or the
// version. These are answered before the window system is reached, so they work without a
// display; Qt's own options, which Qt has not yet taken out, are passed over.
WindowArguments EarlyWindowRequest(const std::vector<std::string>& arguments);

std::string WindowUsage();
std::string WindowVersion();

}  // namespace zarbex
