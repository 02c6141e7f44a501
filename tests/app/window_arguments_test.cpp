/*
 * Tests ParseWindowArguments, which reads the arguments after the program name into at most one
 * picture path, a help flag, or an error message. It also checks that WindowUsage's text names
 * every picture format and keeps to terminal width.
 */
#include "app/window_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "imaging/picture_formats.h"

namespace zarbex {
namespace {

// In these cases "--" ends the options, so a later word that begins with a dash is a path. A help
// option anywhere gives help and no picture. A second path, an unknown option, or an empty
// argument gives an error.
TEST(WindowArgumentsTest, TakesAtMostOnePicture) {
  const struct {
    std::vector<std::string> arguments;
    std::string picture;
    bool help;
    bool error;
  } cases[] = {
      {{}, "", false, false},
      {{"photo.jpg"}, "photo.jpg", false, false},
      {{"/pictures/my photo.PNG"}, "/pictures/my photo.PNG", false, false},
      {{"-"}, "-", false, false},  // a file named "-", not standard input
      {{"--", "-dash.png"}, "-dash.png", false, false},
      {{"--help"}, "", true, false},
      {{"photo.jpg", "-h"}, "", true, false},
      {{"--", "--help"}, "--help", false, false},
      {{"one.png", "two.png"}, "", false, true},
      {{"--mode"}, "", false, true},
      {{"-x", "photo.jpg"}, "", false, true},
      {{""}, "", false, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The brackets make an empty argument and a path with spaces visible in the failure trace.
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    const WindowArguments parsed = ParseWindowArguments(c.arguments);
    EXPECT_EQ(parsed.picture, c.picture);
    EXPECT_EQ(parsed.help, c.help);
    // An error is reported as a message, and no error as an empty string, so the test checks for
    // emptiness rather than a flag.
    EXPECT_EQ(!parsed.error.empty(), c.error) << parsed.error;
  }
}

TEST(WindowArgumentsTest, ErrorsNameTheOffendingArgument) {
  EXPECT_NE(ParseWindowArguments({"--fit"}).error.find("'--fit'"), std::string::npos);
  // With two paths, the second one is named as the offending argument.
  EXPECT_NE(ParseWindowArguments({"a.png", "b.png"}).error.find("'b.png'"), std::string::npos);
}

TEST(WindowArgumentsTest, UsageNamesEveryFormatInLinesThatFitATerminal) {
  const std::string usage = WindowUsage();
  std::string running = usage;  // the lines as one, for a phrase broken over two
  // The lines are joined with spaces so that a phrase wrapped across a line break still matches.
  std::replace(running.begin(), running.end(), '\n', ' ');
  EXPECT_NE(running.find("converts a picture (" + FormatNamesPhrase() + ") into a BBC"),
            std::string::npos)
      << usage;
  std::istringstream lines(usage);
  // Each usage line must be at most 80 characters.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace zarbex
