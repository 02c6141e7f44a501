// zarbex-convert: loads each picture, has the conversion state run its stages once with the
// settings the command line gives (choosing the palette or the settings when asked) and saves
// the dump and/or the disc; several pictures make one slideshow disc.
#include "cli/convert_command.h"

#include <cstdio>
#include <optional>

#include "cli/batch_command.h"
#include "cli/convert_options.h"
#include "cli/error_collector.h"
#include "cli/from_screen_command.h"
#include "cli/run_reports.h"
#include "convert/conversion/conversion_state.h"
#include "convert/conversion/convert_file.h"
#include "convert/conversion/run_outputs.h"
#include "convert/files/boot_disc.h"
#include "convert/files/file_identity.h"
#include "convert/files/file_writer.h"
#include "convert/files/output_plan.h"
#include "convert/files/screen_file.h"
#include "convert/files/slideshow_disc.h"
#include "convert/machine/screen_encoder.h"
#include "imaging/decoder_registry.h"
#include "imaging/find_pictures.h"

namespace zarbex {
namespace {

// Every file the run reads: the pictures, or the dump and its catalogue file.
std::vector<NamedFile> InputsOf(const ConvertOptions& options) {
  std::vector<NamedFile> inputs;
  for (const std::string& input : options.inputs) inputs.push_back({"INPUT", input});
  // The dump's own catalogue file: beside the file a link names, as a save would put it.
  if (options.from_screen) {
    inputs.push_back({"DUMP.inf", CatalogueFilePath(options.inputs.front())});
  }
  return inputs;
}

// Every file the run writes, in the order it writes them.
std::vector<NamedFile> OutputsOf(const ConvertOptions& options) {
  std::vector<NamedFile> outputs;
  if (!options.output.empty()) {
    outputs.push_back({"OUTPUT", options.output});
    if (!options.from_screen) {
      outputs.push_back({"OUTPUT.inf", CatalogueFilePath(options.output)});
    }
  }
  if (!options.disc_path.empty()) outputs.push_back({"--disc", options.disc_path});
  if (!options.preview_path.empty()) outputs.push_back({"--preview", options.preview_path});
  return outputs;
}

// One picture through the stages; none after a failure, which is printed.
std::unique_ptr<ConversionState> ConvertPicture(const std::string& input,
                                                const ConvertOptions& options,
                                                const ErrorCollector& errors, std::ostream& err) {
  ConvertedFile converted = ConvertPictureFile(input, options.settings, options.limits,
                                               ChoosingFor(options), options.print_score);
  // A picture that came only in part is converted, and the user told what is missing.
  if (!converted.warning.empty()) {
    err << "zarbex-convert: " << input << ": warning: " << converted.warning << '\n';
  }
  if (!converted.state || !errors.empty()) {
    errors.PrintTo(err);
    return nullptr;
  }
  return std::move(converted.state);
}

// Every picture is converted on its own, with its own automatic palette when asked, before the
// disc is written; the first failure writes nothing.
int RunSlideshow(const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  ErrorCollector errors;
  SlideshowContents contents;
  contents.slide_seconds = options.slide_seconds;
  contents.title = DiscTitleFor(options.disc_path);
  contents.double_sided = options.double_sided;
  std::string reports;  // each picture's, printed once the disc is written
  for (std::size_t k = 0; k < options.inputs.size(); ++k) {
    ConvertOptions picture = options;
    picture.settings = SettingsForInput(options, k);
    const std::unique_ptr<ConversionState> converted =
        ConvertPicture(options.inputs[k], picture, errors, err);
    if (!converted) return 1;
    const ConversionSettings& settings = converted->settings();
    std::optional<std::vector<unsigned char>> screen =
        EncodeBBCScreen(*converted->remapped(), settings.mode, settings.palette);
    if (!screen) {
      err << "zarbex-convert: Unable to perform image operations in EncodeBBCScreen().\n";
      return 1;
    }
    contents.pictures.push_back(
        {settings.mode, std::move(*screen), PhysicalColoursFor(settings.palette, settings.mode)});
    reports += ReportLines(*converted, options);
  }
  // The disc is the run's one file, committed as every run's files are.
  OutputPlan plan;
  if (!PlanSlideshowDisc(plan, contents, options.disc_path) || !plan.Commit(options.inputs)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!Printed(out, reports, err)) return 1;
  return 0;
}

}  // namespace

int RunConvert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               bool terminal) {
  const ParsedOptions parsed = ParseConvertOptions(arguments);
  if (!parsed.error.empty()) {
    err << "zarbex-convert: " << parsed.error << "\nTry 'zarbex-convert --help'.\n";
    return 2;
  }
  const ConvertOptions& options = parsed.options;
  // A save kept waiting by another program's lock says so while it waits.
  SetLockWaitNotice([&err](const std::string& what) { err << "zarbex-convert: " << what << '\n'; });
  const struct NoticeReset {
    ~NoticeReset() { SetLockWaitNotice({}); }
  } notice_reset;
  if (options.help) {
    return Printed(out, ConvertUsage(), err) ? 0 : 1;
  }
  if (options.version) {
    return Printed(out, std::string("zarbex-convert ") + ZARBEX_VERSION + '\n', err) ? 0 : 1;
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
  if (options.from_screen) return RunFromScreen(options, out, err);

  RegisterPictureDecoders();
  if (!options.out_dir.empty()) return RunBatch(options, out, err, terminal);
  if (options.slideshow) return RunSlideshow(options, out, err);
  // Two pictures named with no other word are far more often a slip than a wish to lose the
  // second one to a dump.
  if (!options.force && !options.output.empty() && IsPictureFile(options.output)) {
    err << "zarbex-convert: OUTPUT '" << options.output
        << "' is a picture: a run would replace it with a screen dump.\n"
        << "To show several pictures on one disc, use --slideshow --disc FILE.ssd; to replace it "
           "anyway, add --force.\nTry 'zarbex-convert --help'.\n";
    return 2;
  }

  const std::vector<std::string> sources = options.inputs;
  ErrorCollector errors;
  ConvertOptions picture = options;
  picture.settings = SettingsForInput(options, 0);
  const std::unique_ptr<ConversionState> converted =
      ConvertPicture(options.inputs[0], picture, errors, err);
  if (!converted) return 1;
  // Every file of the run is made first and then committed together: a run that cannot write
  // one of them replaces none.
  OutputPlan plan;
  if (!PlanRunOutputs(plan, *converted,
                      {options.output, options.disc_path, options.preview_path})) {
    errors.PrintTo(err);
    return 1;
  }
  if (!plan.Commit(sources)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!Printed(out, ReportLines(*converted, options), err)) return 1;
  return 0;
}

}  // namespace zarbex
