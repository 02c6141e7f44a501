// Parsing of a picture's own settings on the command line.
#include "cli/picture_argument.h"

#include <algorithm>

#include <cctype>
#include <charconv>
#include <string_view>

#include "convert/machine/catalogue_reader.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// The same mark opens the settings and separates one setting from the next.
constexpr char kSettingsMark = '@';

// Where the settings start: the first '@' followed by a word of letters (or '-') and '='.
std::size_t SettingsStart(const std::string& argument) {
  for (std::size_t at = argument.find(kSettingsMark); at != std::string::npos;
       at = argument.find(kSettingsMark, at + 1)) {
    std::size_t end = at + 1;
    while (end < argument.size() &&
           (std::islower(static_cast<unsigned char>(argument[end])) || argument[end] == '-')) {
      ++end;
    }
    // end > at + 1 needs at least one lowercase letter or '-', so "@=x" starts no settings. end <
    // size keeps the index in range.
    if (end > at + 1 && end < argument.size() && argument[end] == '=') return at;
  }
  return std::string::npos;
}

std::optional<int> ParseNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  // Only a whole decimal int counts. For "2x", rest stops short of end and the text is refused; a
  // leading '-' still parses and is left to FindScreenMode.
  if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
  return value;
}


// Applies one "name=value"; an error text when it is not one of the settings or its value is
// wrong.
std::string ApplySetting(std::string_view item, PictureSettings& settings) {
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) {
    return "'" + std::string(item) + "' is not a setting: mode=N or palette=LIST";
  }
  const std::string name(item.substr(0, equals));
  const std::string value(item.substr(equals + 1));
  if (name == "mode") {
    // A second mode= is refused rather than replacing the first, because the optional is already
    // set.
    if (settings.mode) return "mode is given twice";
    const std::optional<int> number = ParseNumber(value);
    if (!number || FindScreenMode(*number) == nullptr) {
      return "mode must be " + EveryModeChoice() + ", not '" + value + "'";
    }
    settings.mode = number;
    return "";
  }
  if (name == "palette") {
    if (settings.palette) return "palette is given twice";
    // The result is stored before the check, so a bad list leaves the palette unset while the
    // error fails the whole argument.
    settings.palette = ParsePaletteList(value);
    if (!settings.palette) {
      return "palette takes colour names (black, red, green, yellow, blue, magenta, cyan, "
             "white) or digits 0-7 separated by commas, not '" + value + "'";
    }
    return "";
  }
  return "unknown picture setting '" + name + "': mode or palette";
}

std::optional<Colour> ParseColourName(std::string_view name) {
  for (std::size_t k = 0; k < FixedColourNames.size(); ++k) {
    // An item matches either a colour's name or its index as a decimal digit, so both give the
    // same FixedColours entry.
    if (name == FixedColourNames[k] || name == std::to_string(k)) return FixedColours[k];
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Colour>> ParsePaletteList(const std::string& list) {
  std::vector<Colour> colours;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // When no comma is left, comma - start wraps to a huge count, which substr clamps to the rest
    // of the list. The last item is therefore taken whole.
    const auto colour = ParseColourName(std::string_view(list).substr(start, comma - start));
    if (!colour) return std::nullopt;
    colours.push_back(*colour);
    if (comma == std::string::npos) return colours;
    start = comma + 1;
  }
}

ParsedPictureArgument ParsePictureArgument(const std::string& argument) {
  ParsedPictureArgument parsed;
  const std::size_t start = SettingsStart(argument);
  // With no settings, substr(0, npos) is the whole argument, so the path is returned unchanged.
  parsed.picture.path = argument.substr(0, start);
  if (start == std::string::npos) return parsed;
  if (parsed.picture.path.empty()) {
    parsed.error = "'" + argument + "' has picture settings but no file name";
    return parsed;
  }
  // start + 1 skips the '@' that opens the settings.
  const std::string_view settings = std::string_view(argument).substr(start + 1);
  std::size_t at = 0;
  while (true) {
    const std::size_t mark = settings.find(kSettingsMark, at);
    const std::string error =
        ApplySetting(settings.substr(at, mark - at), parsed.picture.settings);
    if (!error.empty()) {
      // The first failing setting ends parsing, and the message names the whole argument.
      parsed.error = "'" + argument + "': " + error;
      return parsed;
    }
    if (mark == std::string_view::npos) return parsed;
    at = mark + 1;
  }
}

}  // namespace zarbex
