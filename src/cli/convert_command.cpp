// zarbex-convert: loads each picture, has the conversion state run its stages once with the
// settings the command line gives (choosing the palette or the settings when asked) and saves
// the dump and/or the disc; several pictures make one slideshow disc.
#include "cli/convert_command.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/convert_options.h"
#include "cli/error_collector.h"
#include "cli/from_screen_command.h"
#include "convert/conversion/conversion_state.h"
#include "convert/conversion/pipeline.h"
#include "convert/files/boot_disc.h"
#include "convert/files/file_identity.h"
#include "convert/files/file_writer.h"
#include "convert/files/output_plan.h"
#include "convert/files/screen_file.h"
#include "convert/files/slideshow_disc.h"
#include "convert/files/system_reason.h"
#include "convert/machine/file_name.h"
#include "convert/machine/screen_encoder.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

// Output that never reached its reader (a full disk, a closed descriptor) is a failure. The
// reason is taken from the first write that failed, which for a long text is not the flush.
bool Printed(std::ostream& out, const std::string& text, std::ostream& err) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return true;
  const int error_number = errno;
  err << "zarbex-convert: cannot write to standard output\n";
  if (error_number != 0) err << "zarbex-convert: " << SystemReason(error_number) << '\n';
  return false;
}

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

// Whether the file at path is a picture in a format Zarbex reads, by its content: a file a run
// must not replace with a dump unless told to.
bool IsPictureFile(const std::string& path) {
  const std::optional<PictureFile> file = PictureFile::Open(path, {}, nullptr);
  if (!file) return false;
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    if (decoder->Probe(*file, {})) return true;
    if (decoder->ClaimsAlone(file->head())) return false;
  }
  return false;
}

// The state that converted a picture, holding the result.
struct Converted {
  std::unique_ptr<ConversionState> state;
  const RasterImage& remapped() const { return *state->remapped(); }
  // With the palette --auto-palette or --best chose for it.
  const ConversionSettings& settings() const { return state->settings(); }
  // Worked out when --score or --best asks for it.
  double score() const { return state->score(); }
};

// What the options have the state choose before it remaps.
Choosing ChoosingFor(const ConvertOptions& options) {
  if (options.best) return Choosing::kBestSettings;
  switch (options.auto_palette) {
    case 1: return Choosing::kAutoPaletteFirst;
    case 2: return Choosing::kAutoPaletteSecond;
    case kBestAutoPalette: return Choosing::kBestPalette;
    default: return Choosing::kNothing;
  }
}

// One picture through the stages; none after a failure, which is printed.
std::optional<Converted> ConvertPicture(const std::string& input, const ConvertOptions& options,
                                        const ErrorCollector& errors, std::ostream& err) {
  std::string why;
  // Read from disk in pieces: a large picture is reduced as it is read, never held whole.
  const std::optional<PictureFile> file = PictureFile::Open(input, options.limits, &why);
  SourcePicture picture =
      file ? LoadSource(*file, options.settings, options.limits, &why) : SourcePicture{};
  if (!picture.image) {
    err << "zarbex-convert: Unable to load the picture file (" << input
        << ") in OpenPicture().\n";
    if (!why.empty()) err << "zarbex-convert: " << why << '\n';
    return std::nullopt;
  }
  // A picture that came only in part is converted, and the user told what is missing.
  if (!picture.warning.empty()) {
    err << "zarbex-convert: " << input << ": warning: " << picture.warning << '\n';
  }
  if (const auto& crop = options.settings.geometry.crop) {
    const std::string problem = CropProblem(*crop, picture.width, picture.height);
    if (!problem.empty()) {
      err << "zarbex-convert: cannot crop " << input << ": " << problem << '\n';
      return std::nullopt;
    }
  }
  // The window's own state, given every setting at once: it runs on this thread.
  static HeadlessView view;
  auto state = std::make_unique<ConversionState>(view, options.settings);
  state->set_scoring(options.print_score);
  state->TakeLoadedPicture(std::move(picture), FileNamePart(input), input, ChoosingFor(options));
  if (!state->remapped() || !errors.empty()) {
    errors.PrintTo(err);
    return std::nullopt;
  }
  return Converted{std::move(state)};
}

std::string PaletteLine(const ConversionSettings& settings) {
  const PaletteTable::Row& row = settings.palette_row();
  return PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) + '\n';
}

// What --best chose, on one line.
std::string BestLine(const Converted& converted) {
  const ConversionSettings& settings = converted.settings();
  const PaletteTable::Row& row = settings.palette_row();
  char score[32];
  std::snprintf(score, sizeof score, "%.3f", converted.score());
  return std::string("best: ") + FindDitherMethod(settings.method)->name + ", " +
         (settings.scan == ScanOrder::kSerpentine ? "serpentine" : "left to right") + ", " +
         (settings.match == ColourMatch::kPerceptual ? "perceptual" : "classic") +
         ", palette " +
         PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) +
         ", score " + score + "\n";
}

// What --best, --print-palette and --score ask to be told of a picture.
std::string ReportLines(const Converted& converted, const ConvertOptions& options) {
  std::string lines = options.best ? BestLine(converted) : "";
  if (options.print_palette) lines += PaletteLine(converted.settings());
  if (options.print_score) {
    char score[32];
    std::snprintf(score, sizeof score, "score: %.3f\n", converted.score());
    lines += score;
  }
  return lines;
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
    std::optional<Converted> converted = ConvertPicture(options.inputs[k], picture, errors, err);
    if (!converted) return 1;
    const ConversionSettings& settings = converted->settings();
    std::optional<std::vector<unsigned char>> screen =
        EncodeBBCScreen(converted->remapped(), settings.mode, settings.palette);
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

int RunConvert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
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
  std::optional<Converted> converted = ConvertPicture(options.inputs[0], picture, errors, err);
  if (!converted) return 1;
  const RasterImage& remapped = converted->remapped();
  const ConversionSettings& settings = converted->settings();

  // Every file of the run is made first and then committed together: a run that cannot write
  // one of them replaces none.
  OutputPlan plan;
  if (!options.output.empty() && !PlanBBCScreen(plan, remapped, settings.mode, settings.palette,
                                                options.output, "WriteBBCScreen")) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.disc_path.empty()) {
    BootDiscContents disc;
    disc.mode = settings.mode;
    disc.palette = PhysicalColoursFor(settings.palette, settings.mode);
    disc.title = DiscTitleFor(options.disc_path);
    disc.double_sided = options.double_sided;
    std::optional<std::vector<unsigned char>> screen =
        EncodeBBCScreen(remapped, settings.mode, settings.palette);
    if (!screen) {
      err << "zarbex-convert: Unable to perform image operations in EncodeBBCScreen().\n";
      return 1;
    }
    disc.screen = std::move(*screen);
    if (!PlanBootDisc(plan, disc, options.disc_path)) {
      errors.PrintTo(err);
      return 1;
    }
  }
  if (!options.preview_path.empty()) {
    const RasterImage* preview = converted->state->preview();
    std::optional<std::vector<unsigned char>> png =
        preview ? EncodePng(*preview) : std::nullopt;
    if (!png) {
      err << "zarbex-convert: Unable to perform image operations in EncodePng().\n";
      return 1;
    }
    plan.Add(options.preview_path, std::move(*png), "WritePreview");
  }
  if (!plan.Commit(sources)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!Printed(out, ReportLines(*converted, options), err)) return 1;
  return 0;
}

}  // namespace zarbex
