// Parsing of zarbex-convert's command line.
#include "cli/convert_options.h"

#include <charconv>
#include <cstdio>

#include "convert/dither_kernels.h"
#include "convert/screen_mode.h"

namespace zarbex {
namespace {

std::optional<int> ParseNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
  return value;
}

std::optional<Colour> ParseColourName(const std::string& name) {
  for (std::size_t k = 0; k < FixedColourNames.size(); ++k) {
    if (name == FixedColourNames[k] || name == std::to_string(k)) return FixedColours[k];
  }
  return std::nullopt;
}

std::optional<std::vector<Colour>> ParsePalette(const std::string& list) {
  std::vector<Colour> colours;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const auto colour = ParseColourName(list.substr(start, comma - start));
    if (!colour) return std::nullopt;
    colours.push_back(*colour);
    if (comma == std::string::npos) return colours;
    start = comma + 1;
  }
}

// Options that take a value.
bool TakesValue(const std::string& name) {
  return name == "--mode" || name == "--dither" || name == "--strength" || name == "--palette" ||
         name == "--auto-palette" || name == "--preview" || name == "--disc";
}

// Applies one option; an error text when it is wrong.
std::string Apply(ConvertOptions& options, const std::string& name, const std::string& value) {
  if (name == "--mode") {
    const auto number = ParseNumber(value);
    const ScreenMode* mode = number ? FindScreenMode(*number) : nullptr;
    if (mode == nullptr) return "--mode must be 0, 1, 2, 4, 5 or 8, not '" + value + "'";
    options.mode_position = mode->position;
  } else if (name == "--dither") {
    for (std::size_t k = 0; k < MethodTable.size(); ++k) {
      if (value == MethodTable[k].name) {
        options.method_position = static_cast<int>(k);
        return "";
      }
    }
    return "--dither must be none, simple, floyd-steinberg or sierra-2-4a, not '" + value + "'";
  } else if (name == "--strength") {
    const auto number = ParseNumber(value);
    if (!number || *number < 0 || *number > 100) {
      return "--strength must be a number from 0 to 100, not '" + value + "'";
    }
    options.strength = *number;
  } else if (name == "--palette") {
    options.palette = ParsePalette(value);
    if (!options.palette) {
      return "--palette takes colour names (black, red, green, yellow, blue, magenta, cyan, "
             "white) or digits 0-7 separated by commas, not '" + value + "'";
    }
  } else if (name == "--auto-palette") {
    const auto number = ParseNumber(value);
    if (!number || (*number != 1 && *number != 2)) {
      return "--auto-palette must be 1 or 2, not '" + value + "'";
    }
    options.auto_palette = *number;
  } else if (name == "--preview") {
    if (value.empty()) return "--preview needs a file name";
    options.preview_path = value;
  } else if (name == "--disc") {
    if (value.empty()) return "--disc needs a file name";
    options.disc_path = value;
  } else if (name == "--raw-scaling") {
    options.smooth_scaling = false;
  } else if (name == "--print-palette") {
    options.print_palette = true;
  } else if (name == "-h" || name == "--help") {
    options.help = true;
  } else if (name == "--version") {
    options.version = true;
  } else {
    return "unknown option '" + name + "'";
  }
  return "";
}

}  // namespace

ParsedOptions ParseConvertOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  ConvertOptions& options = parsed.options;
  std::vector<std::string> files;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument == "-" || argument.empty() || argument[0] != '-') {
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    std::string name = argument, value;
    const auto equals = argument.find('=');
    const bool inline_value = argument.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inline_value) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    if (TakesValue(name) && !inline_value) {
      if (i + 1 >= arguments.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      value = arguments[++i];
    } else if (!TakesValue(name) && inline_value) {
      parsed.error = name + " takes no value";
      return parsed;
    }
    parsed.error = Apply(options, name, value);
    if (!parsed.error.empty()) return parsed;
  }
  if (options.help || options.version) return parsed;
  if (files.size() > 2) {
    parsed.error = "too many file names: '" + files[2] + "'";
    return parsed;
  }
  if (files.empty() || (files.size() == 1 && options.disc_path.empty())) {
    parsed.error = "an input picture and an output file or --disc FILE are needed";
    return parsed;
  }
  if (files.size() == 2 && files[1].empty()) {
    parsed.error = "the output file name is empty";
    return parsed;
  }
  options.input = files[0];
  if (files.size() == 2) options.output = files[1];
  // The disc would silently replace the dump it was made with.
  if (options.output == options.disc_path) {
    parsed.error = "OUTPUT and --disc must name different files";
    return parsed;
  }
  // Nor may the preview replace any file the conversion writes.
  if (!options.preview_path.empty() &&
      (options.preview_path == options.output || options.preview_path == options.disc_path ||
       (!options.output.empty() && options.preview_path == options.output + ".inf"))) {
    parsed.error = "--preview must name a file of its own";
    return parsed;
  }
  if (options.palette && options.auto_palette != 0) {
    parsed.error = "--palette and --auto-palette cannot be used together";
    return parsed;
  }
  const int colours = ModeTable[options.mode_position].colours;
  if (options.palette && static_cast<int>(options.palette->size()) != colours) {
    parsed.error = "mode " + std::to_string(ModeTable[options.mode_position].number) + " needs " +
                   std::to_string(colours) + " palette colours, not " +
                   std::to_string(options.palette->size());
  }
  return parsed;
}

std::string ConvertUsage() {
  return "usage: zarbex-convert INPUT [OUTPUT] [options]\n"
         "Converts a picture (BMP, JPEG, PNG, Targa or TIFF) into a BBC Micro screen dump\n"
         "OUTPUT with its catalogue file OUTPUT.inf, or a boot disc (--disc), or both.\n"
         "  --mode N            0, 1, 2, 4, 5 or 8 (default 2)\n"
         "  --dither NAME       none, simple, floyd-steinberg or sierra-2-4a (default none)\n"
         "  --strength N        0 to 100 (default 50)\n"
         "  --raw-scaling       nearest-neighbour scaling instead of smooth\n"
         "  --palette LIST      the mode's n slot colours, comma-separated names\n"
         "                      (black, red, green, yellow, blue, magenta, cyan, white) or digits 0-7\n"
         "  --auto-palette M    choose the palette from the picture, method 1 or 2\n"
         "  --disc FILE.ssd     write a DFS disc that shows the screen on SHIFT+BREAK\n"
         "  --preview FILE.png  also write the 320x256 preview as a PNG\n"
         "  --print-palette     print the palette used, as comma-separated names, on one line\n"
         "  -h, --help          this help;  --version  the version\n";
}

std::string PaletteNames(const std::vector<Colour>& colours) {
  std::string text;
  for (const Colour colour : colours) {
    if (!text.empty()) text += ',';
    std::string name;
    for (std::size_t k = 0; k < FixedColours.size(); ++k) {
      if (FixedColours[k] == colour) name = FixedColourNames[k];
    }
    if (name.empty()) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", RedOf(colour), GreenOf(colour),
                    BlueOf(colour));
      name = hex;
    }
    text += name;
  }
  return text;
}

}  // namespace zarbex
