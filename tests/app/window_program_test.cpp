// The window program itself, run as a process: what it answers before any window exists, and
// its start on the offscreen platform.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "imaging/raster_image.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

struct Outcome {
  int status = -1;  // the exit code; -1 when it did not exit by itself
  std::string output;
};

// Runs the program with the arguments in an environment without a display, its settings in
// `config`, its standard output and error together; a minute at most.
Outcome RunWindowProgram(const std::string& arguments, const std::string& environment,
                         const std::string& config) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                              "XDG_CONFIG_HOME='" + config + "' " + environment +
                              " timeout 60 '" ZARBEX_WINDOW_PROGRAM "' " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    outcome.output.append(buffer.data(), got);
  }
  const int status = ::pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 124) outcome.status = WEXITSTATUS(status);
  return outcome;
}

class WindowProgramTest : public ::testing::Test {
 protected:
  std::string config() const { return (temp_.path() / "config").string(); }
  testing_support::TempDir temp_;
};

TEST_F(WindowProgramTest, HelpAndVersionNeedNoDisplay) {
  const Outcome version = RunWindowProgram("--version", "", config());
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_EQ(version.output, std::string("zarbex ") + ZARBEX_VERSION + "\n");
  for (const char* help : {"--help", "-h", "-platform xcb --help"}) {
    const Outcome usage = RunWindowProgram(help, "", config());
    EXPECT_EQ(usage.status, 0) << help << ": " << usage.output;
    EXPECT_EQ(usage.output.rfind("usage: zarbex [PICTURE]\n", 0), 0u) << usage.output;
    EXPECT_NE(usage.output.find("--version"), std::string::npos);
  }
}

// On the offscreen platform nothing can be seen, so the program starts, opens the picture and
// ends by itself, its exit code saying whether all of that worked.
TEST_F(WindowProgramTest, OnTheOffscreenPlatformItStartsAndEndsByItself) {
  auto picture = CreateBlankImage(64, 48);
  const std::string good = testing_support::WritePngFile(temp_.path(), "good.png", *picture);
  const Outcome started = RunWindowProgram("'" + good + "'", "QT_QPA_PLATFORM=offscreen", config());
  EXPECT_EQ(started.status, 0) << started.output;
  EXPECT_NE(started.output.find("started"), std::string::npos) << started.output;
  const std::string missing = (temp_.path() / "missing.png").string();
  const Outcome failed =
      RunWindowProgram("'" + missing + "'", "QT_QPA_PLATFORM=offscreen", config());
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("missing.png"), std::string::npos) << failed.output;
}

}  // namespace
}  // namespace zarbex
