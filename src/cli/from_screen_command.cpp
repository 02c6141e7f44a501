// Reading a dump back: its mode from --mode or its catalogue file, its palette from --palette
// or the mode's default, and the picture written as a PNG.
#include "cli/from_screen_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/error_collector.h"
#include "convert/files/file_writer.h"
#include "convert/files/screen_file.h"
#include "convert/machine/catalogue_reader.h"
#include "convert/machine/screen_decoder.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

// A catalogue line is 30 characters; other tools add a few fields after it.
constexpr std::size_t kMaxCatalogueBytes = 256;

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "&%X", value);
  return text;
}

std::vector<int> AllModes() {
  std::vector<int> modes;
  for (const ScreenMode& mode : ModeTable) modes.push_back(mode.number);
  std::sort(modes.begin(), modes.end());
  return modes;
}

// The one mode the dump's catalogue file allows, or none with the reason and the choices.
std::optional<int> ModeFromCatalogue(const std::string& dump, std::string* why) {
  namespace fs = std::filesystem;
  const std::string inf = CatalogueFilePath(dump);
  std::error_code ec;
  if (!fs::is_regular_file(inf, ec)) {
    // The length at least narrows the choice.
    const std::uintmax_t length = fs::file_size(dump, ec);
    std::vector<int> modes = ec ? std::vector<int>{} : ModesOfLength(length);
    if (modes.empty()) modes = AllModes();
    *why = "the mode of " + dump + " is not known without " + inf + ": use --mode " +
           ModeChoices(modes);
    return std::nullopt;
  }
  std::ifstream in(inf, std::ios::binary);
  std::string text(kMaxCatalogueBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  const std::optional<CatalogueEntry> entry = ParseCatalogueLine(text);
  if (!entry) {
    *why = inf + " is not a catalogue line (NAME LOAD EXEC LENGTH): use --mode " +
           ModeChoices(AllModes());
    return std::nullopt;
  }
  const std::vector<int> modes = ModesForScreen(entry->load_address, entry->length);
  if (modes.size() == 1) return modes.front();
  const std::string given = "load address " + Hex(entry->load_address) + " and length " +
                            Hex(entry->length);
  if (modes.empty()) {
    *why = inf + " gives " + given + ", which is no mode's screen: use --mode " +
           ModeChoices(AllModes());
  } else {
    // The screens of modes 0, 1 and 2 (and of 4, 5 and 8) share their address and length.
    *why = inf + " gives " + given + ", a screen of mode " + ModeChoices(modes) +
           ", which only the picture tells apart: use --mode " + ModeChoices(modes);
  }
  return std::nullopt;
}

}  // namespace

int RunFromScreen(ConvertOptions options, std::ostream& out, std::ostream& err) {
  const std::string& dump = options.inputs.front();
  if (!options.mode_given) {
    std::string why;
    const std::optional<int> mode = ModeFromCatalogue(dump, &why);
    if (!mode) {
      err << "zarbex-convert: " << why << '\n';
      return 2;
    }
    options.settings.mode = *mode;
    if (const std::string error = ApplyGivenPalette(options); !error.empty()) {
      err << "zarbex-convert: " << error << '\n';
      return 2;
    }
  }
  const ConversionSettings& settings = options.settings;
  ErrorCollector errors;
  std::unique_ptr<RasterImage> picture = LoadBBCScreen(dump, settings.mode, settings.palette);
  if (picture && options.display) picture = DisplayShape(*picture, settings.screen_mode());
  const auto png = picture ? EncodePng(*picture) : std::nullopt;
  if (!png) {
    errors.PrintTo(err);
    if (errors.empty()) err << "zarbex-convert: cannot make the picture of " << dump << '\n';
    return 1;
  }
  FileError error;
  if (!WriteFileReplacing(options.output, *png, &error)) {
    err << "zarbex-convert: cannot write the picture " << options.output << ": " << error.reason
        << '\n';
    if (!error.detail.empty()) err << "zarbex-convert: " << error.detail << '\n';
    return 1;
  }
  if (options.print_palette) {
    const PaletteTable::Row& row = settings.palette_row();
    out << PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) << '\n';
  }
  return 0;
}

}  // namespace zarbex
