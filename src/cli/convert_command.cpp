// zarbex-convert: loads the picture, runs the conversion's stages once with the settings the
// command line gives (scale, choose the palette when asked, remap, preview when asked) and
// saves the dump and/or the disc.
#include "cli/convert_command.h"

#include <cstdio>
#include <optional>

#include "cli/convert_options.h"
#include "convert/auto_palette.h"
#include "convert/boot_disc.h"
#include "convert/file_writer.h"
#include "convert/pipeline.h"
#include "convert/quality_score.h"
#include "convert/report_error.h"
#include "convert/screen_encoder.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

// The reasons ReportError gives, with their details, kept for the error stream: one line each,
// the detail on a line of its own after it.
class ErrorCollector {
 public:
  ErrorCollector()
      : previous_(SetErrorHandler([this](const std::string& message, const std::string& detail) {
          const std::string prefix = ErrorMessageText("");
          lines_.push_back(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size())
                                                         : message);
          if (!detail.empty()) lines_.push_back(detail);
        })) {}
  ~ErrorCollector() { SetErrorHandler(std::move(previous_)); }
  bool empty() const { return lines_.empty(); }
  void PrintTo(std::ostream& err) const {
    for (const std::string& line : lines_) err << "zarbex-convert: " << line << '\n';
  }

 private:
  ErrorHandler previous_;
  std::vector<std::string> lines_;
};

}  // namespace

int RunConvert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions parsed = ParseConvertOptions(arguments);
  if (!parsed.error.empty()) {
    err << "zarbex-convert: " << parsed.error << "\nTry 'zarbex-convert --help'.\n";
    return 2;
  }
  const ConvertOptions& options = parsed.options;
  if (options.help) {
    out << ConvertUsage();
    return 0;
  }
  if (options.version) {
    out << "zarbex-convert " << ZARBEX_VERSION << '\n';
    return 0;
  }

  RegisterPictureDecoders();
  ErrorCollector errors;
  const auto picture = LoadPicture(options.input);
  if (!picture) {
    err << "zarbex-convert: Unable to load the picture file (" << options.input
        << ") in OpenPicture().\n";
    return 1;
  }

  // The automatic palette counts the source view, as the window's button does.
  ConversionSettings settings = options.settings;
  const ScaledPicture scaled = ScalePicture(*picture, settings, options.auto_palette != 0);
  if (options.auto_palette != 0 && scaled.view) {
    AutoPalette(*scaled.view, settings.mode, options.auto_palette - 1, settings.palette);
  }
  const auto remapped = scaled.working ? RemapWorking(*scaled.working, settings) : nullptr;
  if (!remapped || !errors.empty()) {
    errors.PrintTo(err);
    return 1;
  }

  if (!options.output.empty() &&
      !WriteBBCScreen(*remapped, settings.mode, settings.palette, options.output)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.disc_path.empty() &&
      !SaveBootDisc(remapped.get(), settings.mode, settings.palette,
                    [&] { return options.disc_path; })) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.preview_path.empty()) {
    const auto preview = PreviewOf(*remapped, settings);
    const auto png = preview ? EncodePng(*preview) : std::nullopt;
    std::string why;
    if (!png || !WriteFileReplacing(options.preview_path, *png, &why)) {
      err << "zarbex-convert: cannot write the preview " << options.preview_path
          << (why.empty() ? "" : ": " + why) << '\n';
      return 1;
    }
  }
  if (options.print_palette) {
    const PaletteTable::Row& row = settings.palette_row();
    out << PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) << '\n';
  }
  if (options.print_score) {
    char score[32];
    std::snprintf(score, sizeof score, "%.3f", QualityScore(*picture, *remapped));
    out << "score: " << score << '\n';
  }
  return 0;
}

}  // namespace zarbex
