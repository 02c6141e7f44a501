// Command-line options of zarbex-convert.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "imaging/colour.h"

namespace zarbex {

struct ConvertOptions {
  std::string input;
  std::string output;     // the dump (and its .inf); empty when only a disc is wanted
  std::string disc_path;  // the boot disc image; empty for none
  std::string preview_path;
  // What decides the result. A palette given with --palette is already in the mode's row.
  ConversionSettings settings;
  std::optional<std::vector<Colour>> palette;  // as given, in slot order
  int auto_palette = 0;                        // 0 for none, else method 1 or 2
  bool print_palette = false;
  bool print_score = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  ConvertOptions options;
  std::string error;  // empty when the command line is good
};

// Parses the arguments after the program name. Accepts "--opt value" and "--opt=value"; "--"
// ends the options.
ParsedOptions ParseConvertOptions(const std::vector<std::string>& arguments);

std::string ConvertUsage();

// The palette as comma-separated names; a colour that is not one of the eight prints as hex.
std::string PaletteNames(const std::vector<Colour>& colours);

}  // namespace zarbex
