// Entry point of zarbex-convert.
#include <iostream>

#include "cli/convert_command.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

// Whether standard error is a terminal is found once here and passed on as RunConvert's last
// argument; elsewhere it is always false.
int main(int argc, char** argv) {
#if defined(__unix__) || defined(__APPLE__)
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
#else
  const bool terminal = false;
#endif
  // The program name in argv[0] is dropped, and every other argument goes over as a string.
  return zarbex::RunConvert(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                            terminal);
}
