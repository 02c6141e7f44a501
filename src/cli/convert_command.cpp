// zarbex-convert: loads the picture, runs the conversion's stages once with the settings the
// command line gives (scale, choose the palette when asked, remap, preview when asked) and
// saves the dump and/or the disc.
#include "cli/convert_command.h"

#include <cerrno>
#include <optional>

#include "cli/convert_options.h"
#include "convert/auto_palette.h"
#include "convert/boot_disc.h"
#include "convert/file_identity.h"
#include "convert/file_writer.h"
#include "convert/pipeline.h"
#include "convert/report_error.h"
#include "convert/screen_encoder.h"
#include "convert/system_reason.h"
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

// Output that never reached its reader (a full disk, a closed descriptor) is a failure.
bool Flushed(std::ostream& out, std::ostream& err) {
  errno = 0;
  out.flush();
  if (out) return true;
  const int error_number = errno;
  err << "zarbex-convert: cannot write to standard output\n";
  if (error_number != 0) err << "zarbex-convert: " << SystemReason(error_number) << '\n';
  return false;
}

std::vector<NamedFile> InputsOf(const ConvertOptions& options) {
  return {{"INPUT", options.input}};
}

// Every file the run writes, in the order it writes them.
std::vector<NamedFile> OutputsOf(const ConvertOptions& options) {
  std::vector<NamedFile> outputs;
  if (!options.output.empty()) {
    outputs.push_back({"OUTPUT", options.output});
    outputs.push_back({"OUTPUT.inf", CatalogueFilePath(options.output)});
  }
  if (!options.disc_path.empty()) outputs.push_back({"--disc", options.disc_path});
  if (!options.preview_path.empty()) outputs.push_back({"--preview", options.preview_path});
  return outputs;
}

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
    return Flushed(out, err) ? 0 : 1;
  }
  if (options.version) {
    out << "zarbex-convert " << ZARBEX_VERSION << '\n';
    return Flushed(out, err) ? 0 : 1;
  }
  // Before anything is read or written: a run must never replace its own input, nor write one
  // file twice.
  const std::vector<NamedFile> inputs = InputsOf(options);
  if (const auto clash = FindFileClash(inputs, OutputsOf(options))) {
    err << "zarbex-convert: " << clash->written.role << " '" << clash->written.path
        << "' is the same file as " << clash->other.role << " '" << clash->other.path
        << "'\nTry 'zarbex-convert --help'.\n";
    return 2;
  }
  std::vector<std::string> sources;
  for (const NamedFile& input : inputs) sources.push_back(input.path);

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
      !WriteBBCScreen(*remapped, settings.mode, settings.palette, options.output, sources)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.disc_path.empty() &&
      !SaveBootDisc(remapped.get(), settings.mode, settings.palette,
                    [&] { return options.disc_path; }, sources)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.preview_path.empty()) {
    const auto preview = PreviewOf(*remapped, settings);
    const auto png = preview ? EncodePng(*preview) : std::nullopt;
    FileError error;
    if (!png || !WriteFileReplacing(options.preview_path, *png, &error)) {
      err << "zarbex-convert: cannot write the preview " << options.preview_path
          << (error.reason.empty() ? "" : ": " + error.reason) << '\n';
      if (!error.detail.empty()) err << "zarbex-convert: " << error.detail << '\n';
      return 1;
    }
  }
  if (options.print_palette) {
    const PaletteTable::Row& row = settings.palette_row();
    out << PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) << '\n';
    if (!Flushed(out, err)) return 1;
  }
  return 0;
}

}  // namespace zarbex
