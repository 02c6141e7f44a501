// Entry point of zarbex-convert.
#include <iostream>

#include "cli/convert_command.h"

int main(int argc, char** argv) {
  return zarbex::RunConvert(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
