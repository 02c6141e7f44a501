// Command-line options of zarbex-convert.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/picture_argument.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/colour.h"
#include "imaging/picture_limits.h"

namespace zarbex {

// --auto-palette best: the palette whose result scores best.
inline constexpr int kBestAutoPalette = 3;

struct ConvertOptions {
  // The pictures, in order: one, or several for a slideshow disc. With --from-screen, the dump.
  std::vector<std::string> inputs;
  // For each picture of inputs, the settings given after its name (picture_argument.h).
  std::vector<PictureSettings> picture_settings;
  std::string output;     // the dump (and its .inf), or with --from-screen the PNG; may be empty
  std::string disc_path;  // the boot or slideshow disc image; empty for none
  std::string preview_path;
  // What decides the result. A palette given with --palette is already in the mode's row.
  ConversionSettings settings;
  std::optional<std::vector<Colour>> palette;  // as given, in slot order
  int auto_palette = 0;  // 0 for none, method 1 or 2, or kBestAutoPalette
  bool best = false;     // choose method, scan, matching and palette by the score
  bool best_strength = false;  // --best chooses the strength too (no --strength given)
  PictureLimits limits;                        // how large a picture may be loaded
  bool print_palette = false;
  bool print_score = false;
  bool mode_given = false;    // --mode was given: a dump's mode is not looked for elsewhere
  bool slideshow = false;     // the disc shows every input in turn
  bool double_sided = false;  // a disc named .dsd
  int slide_seconds = 0;      // 0: a slideshow moves on at a key press only
  bool from_screen = false;   // inputs[0] is a screen dump to read back into a PNG
  bool display = false;       // the dump's picture at the display's 640 x 512
  bool force = false;         // OUTPUT may replace a picture
  // A batch: every input (a folder's pictures among them) converted into this folder.
  std::string out_dir;
  bool recursive = false;      // a batch searches the folders inside folders too
  int jobs = 0;                // a batch's pictures converted at once; 0 for one a processor
  bool each_disc = false;      // a batch writes NAME.ssd beside each dump
  bool each_preview = false;   // and NAME.png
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

// Puts the --palette colours into the row of the settings' mode; an error text when their
// number is not the mode's. Done by the parser unless the mode is still to be found (a screen
// dump without --mode).
std::string ApplyGivenPalette(ConvertOptions& options);

// The settings of inputs[index]: the options' own, with the mode and the palette given after its
// name in their place.
ConversionSettings SettingsForInput(const ConvertOptions& options, std::size_t index);

// The palette as comma-separated names; a colour that is not one of the eight prints as hex.
std::string PaletteNames(const std::vector<Colour>& colours);

}  // namespace zarbex
