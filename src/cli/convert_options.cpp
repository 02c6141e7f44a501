// Parsing of zarbex-convert's command line: one table row per option, from which the help is
// made too.
#include "cli/convert_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

#include "convert/dither/dither_kernels.h"
#include "convert/files/disc_image.h"
#include "convert/files/slideshow_disc.h"
#include "convert/machine/catalogue_reader.h"
#include "convert/machine/screen_mode.h"
#include "convert/machine/teletext_text.h"
#include "imaging/picture_formats.h"
#include "imaging/word_wrap.h"

namespace zarbex {
namespace {

// Only the whole text as a decimal int is accepted. "", "12x", " 3" and "+3" are refused, since
// from_chars takes no sign or space. A value outside int's range also gives none.
std::optional<int> ParseNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
  return value;
}

// from_chars also reads "inf" and "nan", so isfinite is needed to refuse them; exponents such as
// "1e0" pass.
std::optional<double> ParseDecimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || rest != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A decimal as the help and the errors show it: 3.5, 12.
std::string DecimalText(double value) {
  // %g drops trailing zeros: 3.5 prints as "3.5", 12.0 as "12", up to six significant digits.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "X,Y,W,H": four whole numbers.
std::optional<PixelRect> ParseCrop(const std::string& text) {
  // Exactly three commas are required: at k = 3 there must be none left, and before it one must be
  // found. "1,2,3" fails at k = 2, and "1,2,3,4,5" fails at k = 3. Signs are accepted here; the
  // caller checks the ranges.
  int values[4];
  std::size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    const std::size_t comma = text.find(',', start);
    if ((comma == std::string::npos) != (k == 3)) return std::nullopt;
    const auto number = ParseNumber(text.substr(start, comma - start));
    if (!number) return std::nullopt;
    values[k] = *number;
    start = comma + 1;
  }
  return PixelRect{values[0], values[1], values[2], values[3]};
}

// The rows of the adjustments from -100 to 100.
std::string SetAdjustment(int Adjustments::*field, const char* name, const std::string& value,
                          ConvertOptions& options) {
  // The member pointer chooses which of the adjustments to set, so brightness, contrast and
  // saturation share one range check and one message.
  const auto number = ParseNumber(value);
  if (!number || *number < kAdjustmentMin || *number > kAdjustmentMax) {
    return std::string(name) + " must be a number from -100 to 100, not '" + value + "'";
  }
  options.settings.adjustments.*field = *number;
  return "";
}

// "a, b or c".
template <typename Names>
std::string Alternatives(const Names& names) {
  // Joins with commas and "or" before the last: {"a","b","c"} gives "a, b or c", one name gives it
  // alone, and none gives "".
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) text += k + 1 == names.size() ? " or " : ", ";
    text += names[k];
  }
  return text;
}

// In MethodTable's order, so the help, the error and the lookup below agree.
std::string MethodNames() {
  std::vector<std::string> names;
  for (const DitherMethodEntry& method : MethodTable) names.push_back(method.name);
  return Alternatives(names);
}

template <typename Table>
std::string NamesOf(const Table& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry.name);
  return Alternatives(names);
}

// The entry of a table of named choices with that name; none when no entry has it.
template <typename Table>
const typename Table::value_type* FindNamed(const Table& table, const std::string& name) {
  // Exact, case-sensitive comparison; the first matching entry wins.
  for (const auto& entry : table) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}


// More workers than this only share the same processors and memory.
constexpr int kMaxJobs = 64;

// One command-line option: its name, its help line and the function that applies it.
struct OptionEntry {
  // Compared as given, so only the long form matches; FindOption maps "-h" itself.
  const char* name;
  const char* value;  // what the value stands for in the help; null for a flag
  std::string help;
  // Applies the option; an error text when its value is wrong.
  std::string (*apply)(ConvertOptions& options, const std::string& value);
};

// Built once, on the first call, so the help texts that join constants are made once. The rows'
// order is the help's order.
const std::vector<OptionEntry>& OptionTable() {
  static const std::vector<OptionEntry> table = {
      {"--mode", "N", EveryModeChoice() + " (default 2; 7 is teletext)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // FindScreenMode gives null for a number that is no mode. mode_given records an explicit
         // --mode, which a screen dump's palette waits for.
         const auto number = ParseNumber(value);
         if (!number || FindScreenMode(*number) == nullptr) {
           return "--mode must be " + EveryModeChoice() + ", not '" + value + "'";
         }
         o.settings.mode = *number;
         o.mode_given = true;
         return "";
       }},
      {"--dither", "NAME", MethodNames() + " (default none)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Matched by exact name against MethodTable; the entry's code is what the settings keep.
         for (const DitherMethodEntry& method : MethodTable) {
           if (value == method.name) {
             o.settings.method = method.code;
             return "";
           }
         }
         return "--dither must be " + MethodNames() + ", not '" + value + "'";
       }},
      {"--strength", "N", "0 to 100 (default 50)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // An out-of-range strength is refused rather than clamped.
         const auto number = ParseNumber(value);
         if (!number || *number < 0 || *number > 100) {
           return "--strength must be a number from 0 to 100, not '" + value + "'";
         }
         o.settings.strength = *number;
         return "";
       }},
      {"--serpentine", nullptr,
       "scan every other row right to left (error-diffusion methods)",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.scan = ScanOrder::kSerpentine;
         return "";
       }},
      {"--colour-match", "NAME",
       "classic (default: nearest by RGB distance) or perceptual (nearest by OKLab distance, "
       "error spread in linear light)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         if (value == "classic") {
           o.settings.match = ColourMatch::kClassic;
         } else if (value == "perceptual") {
           o.settings.match = ColourMatch::kPerceptual;
         } else {
           return "--colour-match must be classic or perceptual, not '" + value + "'";
         }
         return "";
       }},
      {"--raw-scaling", nullptr, "nearest-neighbour scaling instead of smooth",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.smooth_scaling = false;
         return "";
       }},
      {"--fit", "HOW",
       "stretch (default: the picture over the whole screen), fit (all of it, its shape kept, "
       "inside a border) or fill (the whole screen, its shape kept, the overflow cut off)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // A name not in FitTable leaves the fit as it was and returns the error.
         const FitEntry* fit = FindNamed(FitTable, value);
         if (fit) o.settings.geometry.fit = fit->fit;
         return fit ? "" : "--fit must be " + NamesOf(FitTable) + ", not '" + value + "'";
       }},
      {"--border", "N", "the palette slot that fills the border a fit leaves (default 0)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         const auto number = ParseNumber(value);
         // Checked here only against the table's slot count. The check against each picture's
         // mode, whose colour count may be smaller, waits for CompletePalette, since --mode may
         // come later.
         if (!number || *number < 0 || *number >= PaletteTable::kSlots) {
           return "--border must be a palette slot from 0 to 7, not '" + value + "'";
         }
         o.settings.geometry.border = *number;
         return "";
       }},
      {"--display-aspect", "SHAPE",
       "the shape of the screen a fit or fill keeps the picture's shape on: 640x512 (default: "
       "each pixel of a mode W wide is 640/W by 2 square units) or 4:3 (a television)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         const DisplayAspectEntry* aspect = FindNamed(DisplayAspectTable, value);
         if (aspect) o.settings.geometry.display_aspect = aspect->aspect;
         return aspect ? "" : "--display-aspect must be " + NamesOf(DisplayAspectTable) +
                                  ", not '" + value + "'";
       }},
      {"--crop", "X,Y,W,H",
       "use only the W x H pixels of the picture from column X and row Y (counted from 0 at "
       "the top left), before the fit",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // ParseCrop accepts any whole numbers. Here X and Y must not be negative and W and H must
         // be positive; whether the rectangle lies inside the picture is not checked here.
         const auto crop = ParseCrop(value);
         if (!crop || crop->x < 0 || crop->y < 0 || crop->width < 1 || crop->height < 1) {
           return "--crop must be X,Y,W,H: whole numbers, X and Y 0 or more, W and H 1 or more, "
                  "not '" + value + "'";
         }
         o.settings.geometry.crop = crop;
         return "";
       }},
      {"--brightness", "N", "-100 to 100 (default 0)",
       [](ConvertOptions& o, const std::string& value) {
         return SetAdjustment(&Adjustments::brightness, "--brightness", value, o);
       }},
      {"--contrast", "N", "-100 to 100 (default 0)",
       [](ConvertOptions& o, const std::string& value) {
         return SetAdjustment(&Adjustments::contrast, "--contrast", value, o);
       }},
      {"--saturation", "N", "-100 (grey) to 100 (default 0)",
       [](ConvertOptions& o, const std::string& value) {
         return SetAdjustment(&Adjustments::saturation, "--saturation", value, o);
       }},
      {"--gamma", "G", "0.2 to 5.0 (default 1.0); above 1 lightens the mid tones",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Parsed as a decimal, unlike the other adjustments, and bounded by kGammaMin and
         // kGammaMax.
         const auto number = ParseDecimal(value);
         if (!number || *number < kGammaMin || *number > kGammaMax) {
           return "--gamma must be a number from 0.2 to 5.0, not '" + value + "'";
         }
         o.settings.adjustments.gamma = *number;
         return "";
       }},
      {"--normalize", nullptr,
       "stretch the levels so that the darkest 0.5% and the lightest 0.5% of the picture meet "
       "black and white",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.adjustments.normalize = true;
         return "";
       }},
      {"--no-hold-graphics", nullptr,
       "mode 7: never use hold graphics, which show the last graphic in the cells of codes",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.teletext.hold = false;
         return "";
       }},
      {"--no-separated-graphics", nullptr, "mode 7: contiguous graphics only",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.teletext.separated = false;
         return "";
       }},
      {"--no-background-changes", nullptr, "mode 7: keep every row's background black",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.teletext.background = false;
         return "";
       }},
      {"--caption", "TEXT",
       "mode 7: TEXT (up to 38 characters) in white on black, centred in the bottom row; its "
       "codes and cells are part of that row's search",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Measured after TeletextText turns the text into its teletext form, but the value is
         // kept as given. An empty caption is refused, so caption.empty() can mean "no caption".
         const std::size_t length = TeletextText(value).size();
         if (length == 0 || length > static_cast<std::size_t>(kMaxCaption)) {
           return "--caption must be 1 to " + std::to_string(kMaxCaption) + " characters";
         }
         o.settings.teletext.caption = value;
         return "";
       }},
      {"--caption-top", nullptr, "mode 7: the caption in the top row instead",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.settings.teletext.caption_top = true;
         return "";
       }},
      {"--palette", "LIST",
       "one colour for each of the mode's 2, 4 or 8 palette slots, comma-separated names "
       "(black, red, green, yellow, blue, magenta, cyan, white) or digits 0-7",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Kept apart from the settings: the mode, and so the number of slots, may be given after
         // it. ApplyGivenPalette puts it in place during Complete.
         o.palette = ParsePaletteList(value);
         if (!o.palette) {
           return "--palette takes colour names (black, red, green, yellow, blue, magenta, cyan, "
                  "white) or digits 0-7 separated by commas, not '" + value + "'";
         }
         return "";
       }},
      {"--auto-palette", "M",
       "choose the palette from the picture, method 1 or 2; or best: every palette of the "
       "mode's size drawn from the eight colours is tried with the method and the one whose "
       "result scores best is kept",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // "best" is matched before the number is parsed, and is stored as kBestAutoPalette. 0
         // means no automatic palette, which the combination checks rely on.
         if (value == "best") {
           o.auto_palette = kBestAutoPalette;
           return "";
         }
         const auto number = ParseNumber(value);
         if (!number || (*number != 1 && *number != 2)) {
           return "--auto-palette must be 1, 2 or best, not '" + value + "'";
         }
         o.auto_palette = *number;
         return "";
       }},
      {"--best", nullptr,
       "choose the method, strength, scan order, colour matching and palette whose result "
       "scores best for the mode from the viewing distance, print them on one line and convert "
       "with them; the strength is kept when --strength is given. Takes a second or two a "
       "picture",
       [](ConvertOptions& o, const std::string&) -> std::string {
         // Only the flag is set here; CompleteBest refuses the options it replaces and sets its
         // default strength.
         o.best = true;
         return "";
       }},
      {"--viewing-distance", "H",
       "how far away the result is meant to be seen from, in picture heights, " +
           DecimalText(kMinViewingDistance) + " to " + DecimalText(kMaxViewingDistance) +
           " (default " + DecimalText(kDefaultViewingDistance) +
           "): the optimising method, --auto-palette best, --best and mode 7's search choose "
           "what looks nearest the picture from there (mode 7's from no nearer than 7), quieter "
           "patterns when near",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Decimal and bounded by the same constants the help text shows through DecimalText.
         const auto number = ParseDecimal(value);
         if (!number || *number < kMinViewingDistance || *number > kMaxViewingDistance) {
           return "--viewing-distance must be a number from " + DecimalText(kMinViewingDistance) +
                  " to " + DecimalText(kMaxViewingDistance) + ", not '" + value + "'";
         }
         o.settings.viewing_distance = *number;
         return "";
       }},
      {"--max-pixels", "N",
       "load pictures of up to N pixels (default 100000000); larger ones are refused before "
       "they are read",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Read as a 64-bit number so that limits beyond int's range are accepted; zero and
         // negative values are refused.
         std::int64_t number = 0;
         const char* end = value.data() + value.size();
         const auto [rest, error] = std::from_chars(value.data(), end, number);
         if (value.empty() || error != std::errc() || rest != end || number < 1) {
           return "--max-pixels must be a whole number of pixels, 1 or more, not '" + value + "'";
         }
         o.limits.max_pixels = number;
         return "";
       }},
      {"--disc", "FILE.ssd",
       "write a DFS disc that shows the screen on SHIFT+BREAK (a disc named .dsd is "
       "double-sided)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // With --out-dir this row is not applied: ParseConvertOptions turns the option into a
         // flag before the lookup runs.
         if (value.empty()) return "--disc needs a file name";
         o.disc_path = value;
         return "";
       }},
      {"--force", nullptr,
       "let OUTPUT replace a file that is a picture (without it such a run is refused, since two "
       "picture names are more often meant as a slideshow)",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.force = true;
         return "";
       }},
      {"--slideshow", nullptr,
       "with --disc: every file name is a picture, and the disc shows them in turn, moving on "
       "at a key press (three or more file names with --disc make a slideshow without it; a "
       "disc named .dsd is double-sided)",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.slideshow = true;
         return "";
       }},
      {"--slide-seconds", "N",
       "a slideshow also moves on after N seconds, 1 to " + std::to_string(kMaxSlideSeconds),
       [](ConvertOptions& o, const std::string& value) -> std::string {
         const auto number = ParseNumber(value);
         if (!number || *number < 1 || *number > kMaxSlideSeconds) {
           return "--slide-seconds must be a number from 1 to " +
                  std::to_string(kMaxSlideSeconds) + ", not '" + value + "'";
         }
         o.slide_seconds = *number;
         return "";
       }},
      {"--from-screen", "DUMP",
       "read the screen dump DUMP back into the PNG named by the one file name; the palette is "
       "the mode's default unless --palette is given. Give the mode with --mode: a 20 KB dump "
       "may be mode 0, 1 or 2 and a 10 KB one mode 4, 5 or 8, and DUMP.inf does not tell them "
       "apart (a default conversion is mode 2: --mode 2)",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // The dump becomes the only input, replacing any earlier; the file name given on its own
         // becomes the output in CompleteFromScreen.
         if (value.empty()) return "--from-screen needs a file name";
         o.from_screen = true;
         o.inputs = {value};
         return "";
       }},
      {"--display", nullptr,
       "with --from-screen: the picture as the display shows it, 640x512, each pixel 640/W "
       "wide and 2 high, instead of the mode's W x 256 grid (mode 7: its 480x500 page, drawn "
       "at half-dots and the display's lines, with the black lines below it: 480x512)",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.display = true;
         return "";
       }},
      {"--preview", "FILE.png", "also write the 320x256 preview as a PNG",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Like --disc, this takes no value in a batch and is not applied there.
         if (value.empty()) return "--preview needs a file name";
         o.preview_path = value;
         return "";
       }},
      {"--print-palette", nullptr, "print the palette used, as comma-separated names, on one line",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.print_palette = true;
         return "";
       }},
      {"--score", nullptr,
       "print how far the result is from the picture as a viewer sees it (lower is better)",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.print_score = true;
         return "";
       }},
      {"--out-dir", "DIR",
       "convert every picture named, and the pictures in each folder named, with the same "
       "options into the folder DIR (made if missing), each dump and its .inf named after its "
       "picture; there --disc and --preview take no file name and write NAME.ssd and NAME.png "
       "beside each dump. A picture that fails is reported and the others go on",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Its presence was already seen by ParseConvertOptions' first pass; here only the folder
         // is stored.
         if (value.empty()) return "--out-dir needs a folder name";
         o.out_dir = value;
         return "";
       }},
      {"--recursive", nullptr, "with --out-dir: search the folders inside the folders named too",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.recursive = true;
         return "";
       }},
      {"--jobs", "N",
       "with --out-dir: convert N pictures at once, 1 to " + std::to_string(kMaxJobs) +
           " (default: one for each processor); the results are the same for any N",
       [](ConvertOptions& o, const std::string& value) -> std::string {
         // Bounded by kMaxJobs; with no --jobs, jobs keeps its default.
         const auto number = ParseNumber(value);
         if (!number || *number < 1 || *number > kMaxJobs) {
           return "--jobs must be a number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                  value + "'";
         }
         o.jobs = *number;
         return "";
       }},
      {"--help", nullptr, "this help (also -h)",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.help = true;
         return "";
       }},
      {"--version", nullptr, "the version",
       [](ConvertOptions& o, const std::string&) -> std::string {
         o.version = true;
         return "";
       }},
  };
  return table;
}

// Only "-h" has a short form; any other single-dash name is unknown.
const OptionEntry* FindOption(const std::string& name) {
  const std::string full = name == "-h" ? "--help" : name;
  for (const OptionEntry& option : OptionTable()) {
    if (full == option.name) return &option;
  }
  return nullptr;
}

// Takes the pictures' file names apart from the settings given after them.
std::string TakePictures(ConvertOptions& options, const std::vector<std::string>& names) {
  // Both lists are cleared and filled together, so a picture's settings keep the same index as its
  // name.
  options.inputs.clear();
  options.picture_settings.clear();
  for (const std::string& name : names) {
    const ParsedPictureArgument parsed = ParsePictureArgument(name);
    if (!parsed.error.empty()) return parsed.error;
    options.inputs.push_back(parsed.picture.path);
    options.picture_settings.push_back(parsed.picture.settings);
  }
  return "";
}

// What a picture's own palette must agree with: its mode's size, and nothing else choosing it.
std::string CheckOwnPalette(const ConvertOptions& options, const std::string& name,
                            const PictureSettings& own) {
  // A picture with no palette of its own needs no checks. The mode used is its own, else the
  // options' mode.
  if (!own.palette) return "";
  const ScreenMode& mode = *FindScreenMode(own.mode.value_or(options.settings.mode));
  // The checks run in order: mode 7 first, then conflicts with other ways of choosing a palette,
  // then the slot count. The first failure is reported.
  if (mode.kind != ScreenKind::kBitmap) {
    return "'" + name + "': a palette does not apply to mode 7, whose codes set its colours";
  }
  if (options.auto_palette != 0) {
    return "'" + name + "': a palette of its own and --auto-palette cannot be used together";
  }
  if (options.best) {
    return "--best chooses what the palette of '" + name + "' would: they cannot be used together";
  }
  if (static_cast<int>(own.palette->size()) != mode.colours) {
    return "'" + name + "': mode " + std::to_string(mode.number) + " needs " +
           std::to_string(mode.colours) + " palette colours, not " +
           std::to_string(own.palette->size());
  }
  return "";
}

// The palette checks every conversion makes: --palette, --auto-palette, each picture's own
// palette, and the --border slot in every picture's mode. `names` are the pictures as given.
std::string CompletePalette(ConvertOptions& options, const std::vector<std::string>& names) {
  // A palette cannot be both given and chosen automatically.
  if (options.palette && options.auto_palette != 0) {
    return "--palette and --auto-palette cannot be used together";
  }
  for (std::size_t k = 0; k < options.inputs.size(); ++k) {
    const PictureSettings& own = options.picture_settings[k];
    if (std::string error = CheckOwnPalette(options, names[k], own); !error.empty()) return error;
    const ScreenMode& mode = *FindScreenMode(own.mode.value_or(options.settings.mode));
    // For example, --border 5 with a picture in a mode of 4 colours is refused, though it passed
    // the 0 to 7 check when parsed.
    if (options.settings.geometry.border >= mode.colours) {
      return "--border must be a slot of mode " + std::to_string(mode.number) +
             "'s palette, 0 to " + std::to_string(mode.colours - 1) + ", not " +
             std::to_string(options.settings.geometry.border);
    }
  }
  // The given --palette goes into the options' mode, after every picture's own palette has been
  // checked.
  return ApplyGivenPalette(options);
}

// "10 mode 2 pictures" or "10 pictures of modes 1, 2, 7 and 8".
std::string PicturesOfModes(const std::vector<int>& modes) {
  // Counts every picture but names each mode once, in ascending order: modes {2, 1, 2, 7} give "4
  // pictures of modes 1, 2 and 7", and {2, 2} give "2 mode 2 pictures".
  std::vector<int> distinct = modes;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const std::string count = std::to_string(modes.size());
  if (distinct.size() == 1) return count + " mode " + std::to_string(distinct[0]) + " pictures";
  std::string list;
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    if (k > 0) list += k + 1 == distinct.size() ? " and " : ", ";
    list += std::to_string(distinct[k]);
  }
  return count + " pictures of modes " + list;
}

// Reading a dump back takes only the options that say how to read it.
std::string CompleteFromScreen(ConvertOptions& options, const std::vector<std::string>& files,
                               const std::vector<std::string>& given) {
  // Any other option given, even one that would be harmless, is refused by name.
  static const std::string_view kAllowed[] = {"--from-screen", "--mode", "--palette",
                                              "--display", "--print-palette"};
  for (const std::string& name : given) {
    if (std::find(std::begin(kAllowed), std::end(kAllowed), name) == std::end(kAllowed)) {
      return "--from-screen cannot be used with " + name;
    }
  }
  if (files.empty()) return "--from-screen needs a file name for the picture";
  if (files.size() > 1) return "too many file names: '" + files[1] + "'";
  if (files[0].empty()) return "the output file name is empty";
  options.output = files[0];
  const std::string& dump = options.inputs[0];
  // A comparison of names as typed; files reached by different names are caught later by the run's
  // file-clash check.
  if (options.output == dump || options.output == dump + ".inf") {
    return "the picture must not replace the dump or its .inf file";
  }
  // Without --mode the palette waits for the mode the dump turns out to have.
  return options.mode_given ? ApplyGivenPalette(options) : "";
}

// Every file name is a picture, with or without settings of its own; the disc is the only
// output, and must hold them all.
std::string CompleteSlideshow(ConvertOptions& options, const std::vector<std::string>& files) {
  // An explicit --slideshow with no --disc is refused; three or more files with --disc arrive here
  // already having one.
  if (options.disc_path.empty()) return "--slideshow needs --disc FILE";
  if (files.empty()) return "a slideshow needs at least one picture";
  // Splits each name from its @settings, so the name checks below see plain file names.
  if (std::string error = TakePictures(options, files); !error.empty()) return error;
  for (const std::string& file : options.inputs) {
    if (file.empty()) return "a picture's file name is empty";
    if (file == options.disc_path) return "--disc must not replace a picture";
  }
  if (!options.preview_path.empty()) return "--preview cannot be used with a slideshow";
  // Also set for a slideshow implied by three or more files with --disc, so later stages need test
  // only this flag.
  options.slideshow = true;
  if (std::string error = CompletePalette(options, files); !error.empty()) return error;

  std::vector<int> modes;
  for (const PictureSettings& own : options.picture_settings) {
    modes.push_back(own.mode.value_or(options.settings.mode));
  }
  // Each picture's own mode, else the options' mode, decides its size on the disc. When they do
  // not all fit, a single-sided disc's error also tells how many a .dsd disc would hold.
  const int fit = PicturesThatFit(modes, options.double_sided);
  if (fit < static_cast<int>(files.size())) {
    std::string error =
        PicturesOfModes(modes) + " do not fit on one disc: " + std::to_string(fit) + " fit";
    if (!options.double_sided) {
      const int double_fit = PicturesThatFit(modes, true);
      error += double_fit == static_cast<int>(files.size())
                   ? " (all of them on a double-sided disc named .dsd)"
                   : " (" + std::to_string(double_fit) + " on a double-sided disc named .dsd)";
    }
    return error;
  }
  return "";
}

// Every file name is a picture or a folder of them; each picture's files go into the folder.
std::string CompleteBatch(ConvertOptions& options, const std::vector<std::string>& files,
                          const std::vector<std::string>& given) {
  // Options that belong to one-picture runs or slideshows are refused by name.
  static const std::string_view kSingle[] = {"--slideshow", "--slide-seconds", "--from-screen",
                                             "--display"};
  for (const std::string_view name : kSingle) {
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      return "--out-dir cannot be used with " + std::string(name);
    }
  }
  if (files.empty()) return "--out-dir needs at least one picture or folder";
  for (const std::string& file : files) {
    if (file.empty()) return "a picture's file name is empty";
  }
  // Folders among them: the pictures' names are not known yet, nor given settings of their own.
  options.inputs = files;
  options.picture_settings.assign(files.size(), {});
  return CompletePalette(options, files);
}

// --best makes the choices that these options would make.
std::string CompleteBest(ConvertOptions& options, const std::vector<std::string>& given) {
  // Nothing to check without --best. Options whose choice --best makes are refused; an explicit
  // --strength is kept.
  if (!options.best) return "";
  static const std::string_view kChosen[] = {"--dither", "--serpentine", "--colour-match",
                                             "--palette", "--auto-palette"};
  for (const std::string_view name : kChosen) {
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      return "--best chooses what " + std::string(name) + " would: they cannot be used together";
    }
  }
  if (std::find(given.begin(), given.end(), "--strength") == given.end()) {
    // Without --strength, --best starts from 100 and best_strength marks the strength as its own
    // to choose.
    options.settings.strength = 100;
    options.best_strength = true;
  }
  return "";
}

// The pictures a run converts, named as given, each with the mode it is converted in: every
// file name of a slideshow or a batch (whose pictures take the options' mode), else the first.
std::vector<std::pair<std::string, int>> PictureModes(const ConvertOptions& options,
                                                      const std::vector<std::string>& files) {
  // Batch pictures take the options' mode, since their names are not parsed for @settings. With no
  // file names one unnamed entry remains, so the checks still see the options' mode.
  const bool batch = !options.out_dir.empty();
  const bool all = batch || options.slideshow || (!options.disc_path.empty() && files.size() > 2);
  std::vector<std::pair<std::string, int>> pictures;
  for (std::size_t k = 0; k < files.size() && (all || k == 0); ++k) {
    const std::optional<int> own =
        batch ? std::nullopt : ParsePictureArgument(files[k]).picture.settings.mode;
    pictures.emplace_back(files[k], own.value_or(options.settings.mode));
  }
  if (pictures.empty()) pictures.emplace_back("", options.settings.mode);
  return pictures;
}

// Mode 7's search chooses its own codes and colours: the options of the palette and of the
// dither methods are for the other modes, and its own options for it alone. On a slideshow of
// several modes each option serves the pictures it applies to, but a choice or a report made
// of every picture's palette cannot be made of a mode 7 one.
std::string CompleteTeletext(const ConvertOptions& options, const std::vector<std::string>& files,
                             const std::vector<std::string>& given) {
  // For example, a slideshow of a mode 2 and a mode 7 picture accepts --dither and --caption, but
  // refuses --print-palette, naming the mode 7 picture.
  const auto pictures = PictureModes(options, files);
  const auto is_teletext = [](const std::pair<std::string, int>& picture) {
    const ScreenMode* mode = FindScreenMode(picture.second);
    return mode != nullptr && mode->kind == ScreenKind::kTeletext;
  };
  const auto teletext_picture = std::find_if(pictures.begin(), pictures.end(), is_teletext);
  const bool any_teletext = teletext_picture != pictures.end();
  const bool any_bitmap = !std::all_of(pictures.begin(), pictures.end(), is_teletext);
  static const std::string_view kBitmapOnly[] = {
      "--dither", "--strength", "--serpentine", "--colour-match", "--palette", "--auto-palette",
      "--best", "--border", "--print-palette"};
  static const std::string_view kOfEveryPalette[] = {"--best", "--print-palette"};
  static const std::string_view kTeletextOnly[] = {
      "--no-hold-graphics", "--no-separated-graphics", "--no-background-changes", "--caption",
      "--caption-top"};
  for (const std::string& name : given) {
    const auto in = [&](const auto& list) {
      return std::find(std::begin(list), std::end(list), name) != std::end(list);
    };
    // Bitmap-only options are refused only when every picture is mode 7.
    if (!any_bitmap && in(kBitmapOnly)) {
      return name + " does not apply to mode 7, whose search chooses its codes and colours";
    }
    // --best and --print-palette concern every picture's palette, so a single mode 7 picture among
    // them is enough to refuse them.
    if (any_teletext && in(kOfEveryPalette)) {
      return name + " does not apply to '" + teletext_picture->first +
             "', a mode 7 picture, whose search chooses its codes and colours";
    }
    if (!any_teletext && in(kTeletextOnly)) return name + " applies to mode 7 only";
  }
  // --caption-top is refused without a caption, for any mode.
  if (options.settings.teletext.caption_top && options.settings.teletext.caption.empty()) {
    return "--caption-top needs --caption";
  }
  return "";
}

// Checks what no single option can: how the files and options go together. Puts a given
// palette into the mode's row. An error text when they do not go together.
std::string Complete(ConvertOptions& options, const std::vector<std::string>& files,
                     const std::vector<std::string>& given) {
  // The order matters. A dump read returns before the mode 7 checks, while --from-screen with
  // --out-dir goes on to CompleteBatch, which refuses it. The mode 7 and --best checks run before
  // the batch branch, so they cover batches too.
  if (options.from_screen && options.out_dir.empty()) {
    return CompleteFromScreen(options, files, given);
  }
  if (std::string error = CompleteTeletext(options, files, given); !error.empty()) return error;
  if (std::string error = CompleteBest(options, given); !error.empty()) return error;
  if (!options.out_dir.empty()) return CompleteBatch(options, files, given);
  // These only take effect in a batch, so they are refused anywhere else.
  for (const char* name : {"--recursive", "--jobs"}) {
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      return std::string(name) + " needs --out-dir";
    }
  }
  if (options.display) return "--display needs --from-screen";
  // Set before the slideshow checks, which use it to count what fits.
  options.double_sided = IsDoubleSidedDiscName(options.disc_path);
  // Three or more file names with --disc make a slideshow even without --slideshow.
  if (options.slideshow || (!options.disc_path.empty() && files.size() > 2)) {
    return CompleteSlideshow(options, files);
  }
  if (options.slide_seconds != 0) return "--slide-seconds needs a slideshow disc";
  if (files.size() > 2) return "too many file names: '" + files[2] + "'";
  // A run may write nothing but its preview, or only print what it found.
  const bool reports = !options.preview_path.empty() || options.print_score ||
                       options.print_palette || options.best;
  // One file name alone is enough when something else is written or printed; with no file names
  // the run has nothing to read.
  if (files.empty() || (files.size() == 1 && options.disc_path.empty() && !reports)) {
    return "an input picture and an output file, --disc FILE or --preview FILE are needed";
  }
  if (files.size() == 2 && files[1].empty()) return "the output file name is empty";
  // An output written with @settings looks like a second picture, so it is refused with a pointer
  // to --slideshow.
  if (files.size() == 2 && !ParsePictureArgument(files[1]).picture.settings.empty()) {
    return "'" + files[1] + "' has picture settings, but it is the output: two pictures "
           "need --slideshow";
  }
  // Only the first name is parsed for settings; the second stays the output file name.
  if (std::string error = TakePictures(options, {files[0]}); !error.empty()) return error;
  if (files.size() == 2) options.output = files[1];
  return CompletePalette(options, {files[0]});
}

}  // namespace

// Uses the mode now in options.settings, so it must run after --mode is applied. Each given colour
// is written into that mode's row, slot by slot.
std::string ApplyGivenPalette(ConvertOptions& options) {
  const ScreenMode& mode = options.settings.screen_mode();
  // Both checks apply to mode 7 only; the bitmap modes go on to the slot count.
  if (mode.kind != ScreenKind::kBitmap) {
    // Mode 7's colours are set by its control codes.
    if (options.palette) return "--palette does not apply to mode 7";
    if (options.print_palette) return "--print-palette does not apply to mode 7";
  }
  // Without --palette the mode's palette is left as it was.
  if (!options.palette) return "";
  if (static_cast<int>(options.palette->size()) != mode.colours) {
    return "mode " + std::to_string(mode.number) + " needs " + std::to_string(mode.colours) +
           " palette colours, not " + std::to_string(options.palette->size());
  }
  for (int slot = 0; slot < mode.colours; ++slot) {
    options.settings.palette.Set(mode.number, slot, (*options.palette)[slot]);
  }
  return "";
}

// Two passes: the first finds --out-dir anywhere before "--", because in a batch --disc and
// --preview become value-less flags wherever they stand.
ParsedOptions ParseConvertOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  ConvertOptions& options = parsed.options;
  std::vector<std::string> files;
  std::vector<std::string> given;  // the options' names, for the checks of Complete
  bool options_ended = false;
  // In a batch each picture has its own disc and preview, named after it: the two options
  // take no file name there.
  bool batch = false;
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    // The inline form "--out-dir=DIR" counts as well.
    if (argument == "--out-dir" || argument.rfind("--out-dir=", 0) == 0) batch = true;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Plain names, "-", empty arguments and everything after "--" are file names.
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
    // Only a "--" argument is split at '='; the value may itself contain '=' because only the
    // first one splits.
    const bool inline_value = argument.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inline_value) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const OptionEntry* option = FindOption(name);
    if (option == nullptr) {
      parsed.error = "unknown option '" + name + "'";
      return parsed;
    }
    // Here the next argument is not taken as a value. In "--out-dir screens --disc holiday/
    // extra.png", holiday/ stays a folder to search.
    if (batch && (name == "--disc" || name == "--preview")) {
      if (inline_value) {
        parsed.error = "with --out-dir, " + name + " takes no file name: each picture's is " +
                       (name == "--disc" ? "NAME.ssd" : "NAME.png") + " in the folder";
        return parsed;
      }
      (name == "--disc" ? options.each_disc : options.each_preview) = true;
      given.push_back(option->name);
      continue;
    }
    // A value-taking option with no inline value takes the next argument, even one beginning with
    // '-'.
    if (option->value != nullptr && !inline_value) {
      if (i + 1 >= arguments.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      value = arguments[++i];
    } else if (option->value == nullptr && inline_value) {
      parsed.error = name + " takes no value";
      return parsed;
    }
    // The table's name is recorded, so "-h" is listed as "--help" for Complete's checks.
    given.push_back(option->name);
    parsed.error = option->apply(options, value);
    if (!parsed.error.empty()) return parsed;
  }
  // --help and --version skip Complete, so they work even on a command line that would fail its
  // checks.
  if (options.help || options.version) return parsed;
  parsed.error = Complete(options, files, given);
  return parsed;
}

std::string ConvertUsage() {
  std::string text =
      "usage: zarbex-convert INPUT [OUTPUT] [options]\n"
      "       zarbex-convert INPUT[@SETTING=VALUE...]... --disc FILE.ssd [--slideshow]\n"
      "                      [options]\n"
      "       zarbex-convert --from-screen DUMP OUT.png [options]\n"
      "       zarbex-convert --out-dir DIR PICTURE|FOLDER... [--recursive] [options]\n";
  // Help text starts at column 22 (the 23rd) and lines wrap to 80 columns.
  constexpr std::size_t kHelpColumn = 22, kWidth = 80;
  text += WrapWords("Converts a picture (" + FormatNamesPhrase() +
                        ") into a BBC Micro screen dump OUTPUT with its catalogue file "
                        "OUTPUT.inf, or a boot disc (--disc), or both. Several pictures with "
                        "--disc make one slideshow disc; --from-screen reads a screen dump back "
                        "into a picture.",
                    kWidth);
  text += WrapWords("A picture may have a mode and a palette of its own, written after its name, "
                    "in place of --mode and --palette: INPUT@mode=N, INPUT@palette=LIST, or both, "
                    "as in title.png@mode=2 photo.jpg@mode=1@palette=black,red,yellow,white; so "
                    "one slideshow may show pictures of different modes.",
                    kWidth);
  // Each option with its value, then its help from column 23, wrapped at word ends to fit 80
  // columns; a line break in the help starts a new line too. An option too long to leave two
  // spaces before that column stands on a line of its own.
  for (const OptionEntry& option : OptionTable()) {
    std::string line = std::string("  ") + option.name;
    if (option.value != nullptr) line += std::string(" ") + option.value;
    // "  --viewing-distance H" is 22 characters; with two spaces it would exceed 22, so it stands
    // on its own line. "  --mode N" is padded to column 22 instead.
    if (line.size() + 2 > kHelpColumn) {
      text += line + "\n";
      line.clear();
    }
    line.resize(kHelpColumn, ' ');
    bool line_has_help = false;
    std::size_t at = 0;
    while (at < option.help.size()) {
      const std::size_t end = option.help.find_first_of(" \n", at);
      const std::string word = option.help.substr(at, end - at);
      // Wraps only after some help is on the line, so a word longer than the room left still goes
      // on a fresh line rather than looping.
      if (line_has_help && line.size() + 1 + word.size() > kWidth) {
        text += line + "\n";
        line = std::string(kHelpColumn, ' ');
        line_has_help = false;
      }
      line += (line_has_help ? " " : "") + word;
      line_has_help = true;
      if (end == std::string::npos) break;
      // A '\n' in the help ends the line at once; the next word starts a new, indented line.
      if (option.help[end] == '\n') {
        text += line + "\n";
        line = std::string(kHelpColumn, ' ');
        line_has_help = false;
      }
      at = end + 1;
    }
    text += line + "\n";
  }
  text +=
      "\n"
      "Examples:\n"
      "  zarbex-convert photo.jpg PHOTO --mode 1 --dither floyd-steinberg --strength 75\n"
      "  zarbex-convert photo.jpg --disc photo.ssd --auto-palette 1\n"
      "  zarbex-convert a.jpg b.png c.tif --disc show.ssd --slide-seconds 10\n"
      "  zarbex-convert title.png@mode=2 a.jpg b.jpg --mode 1 --disc show.ssd\n"
      "  zarbex-convert baboon.jpg BABOON         (mode 2, the default: a 20 KB dump)\n"
      "  zarbex-convert --from-screen BABOON back.png --mode 2\n"
      "  zarbex-convert --out-dir screens --mode 1 --disc holiday/ extra.png\n";
  return text;
}

// The options' settings, with the picture's own mode and palette put over them. An index with no
// entry, as for a batch picture found in a folder, gets the options' settings unchanged.
ConversionSettings SettingsForInput(const ConvertOptions& options, std::size_t index) {
  ConversionSettings settings = options.settings;
  if (index >= options.picture_settings.size()) return settings;
  const PictureSettings& own = options.picture_settings[index];
  if (own.mode) settings.mode = *own.mode;
  // The own palette goes into the row of the picture's own mode, set just above; CheckOwnPalette
  // has already matched its size to that mode.
  if (own.palette) {
    for (std::size_t slot = 0; slot < own.palette->size(); ++slot) {
      settings.palette.Set(settings.mode, static_cast<int>(slot), (*own.palette)[slot]);
    }
  }
  return settings;
}

// Each colour by its name among the fixed colours, else as #rrggbb in lowercase hex; names are
// joined by commas with no spaces.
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
