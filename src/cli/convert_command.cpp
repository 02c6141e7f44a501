// zarbex-convert: loads each picture, runs the conversion's stages once with the settings the
// command line gives (scale, choose the palette when asked, remap, preview when asked) and
// saves the dump and/or the disc; several pictures make one slideshow disc.
#include "cli/convert_command.h"

#include <cstdio>
#include <optional>

#include "cli/convert_options.h"
#include "cli/error_collector.h"
#include "cli/from_screen_command.h"
#include "convert/auto_palette.h"
#include "convert/boot_disc.h"
#include "convert/file_writer.h"
#include "convert/pipeline.h"
#include "convert/quality_score.h"
#include "convert/screen_encoder.h"
#include "convert/slideshow_disc.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

struct Converted {
  std::unique_ptr<RasterImage> remapped;
  ConversionSettings settings;  // with the palette --auto-palette chose for this picture
  double score = 0;             // worked out when --score asks for it
};

// One picture through the stages; none after a failure, which is printed.
std::optional<Converted> ConvertPicture(const std::string& input, const ConvertOptions& options,
                                        const ErrorCollector& errors, std::ostream& err) {
  const auto picture = LoadPicture(input);
  if (!picture) {
    err << "zarbex-convert: Unable to load the picture file (" << input
        << ") in OpenPicture().\n";
    return std::nullopt;
  }
  // The automatic palette counts the source view, as the window's button does.
  ConversionSettings settings = options.settings;
  const ScaledPicture scaled = ScalePicture(*picture, settings, options.auto_palette != 0);
  if (options.auto_palette != 0 && scaled.view) {
    AutoPalette(*scaled.view, settings.mode, options.auto_palette - 1, settings.palette,
                settings.distance());
  }
  auto remapped = scaled.working ? RemapWorking(*scaled.working, settings) : nullptr;
  if (!remapped || !errors.empty()) {
    errors.PrintTo(err);
    return std::nullopt;
  }
  const double score = options.print_score ? QualityScore(*picture, *remapped) : 0;
  return Converted{std::move(remapped), settings, score};
}

std::string PaletteLine(const ConversionSettings& settings) {
  const PaletteTable::Row& row = settings.palette_row();
  return PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) + '\n';
}

// What --print-palette and --score ask to be told of a picture.
std::string ReportLines(const Converted& converted, const ConvertOptions& options) {
  std::string lines = options.print_palette ? PaletteLine(converted.settings) : "";
  if (options.print_score) {
    char score[32];
    std::snprintf(score, sizeof score, "score: %.3f\n", converted.score);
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
  for (const std::string& input : options.inputs) {
    std::optional<Converted> converted = ConvertPicture(input, options, errors, err);
    if (!converted) return 1;
    const ConversionSettings& settings = converted->settings;
    std::optional<std::vector<unsigned char>> screen =
        EncodeBBCScreen(*converted->remapped, settings.mode, settings.palette);
    if (!screen) {
      err << "zarbex-convert: Unable to perform image operations in EncodeBBCScreen().\n";
      return 1;
    }
    contents.pictures.push_back(
        {settings.mode, std::move(*screen), PhysicalColoursFor(settings.palette, settings.mode)});
    reports += ReportLines(*converted, options);
  }
  if (!WriteSlideshowDisc(contents, options.disc_path)) {
    errors.PrintTo(err);
    return 1;
  }
  out << reports;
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
  if (options.help) {
    out << ConvertUsage();
    return 0;
  }
  if (options.version) {
    out << "zarbex-convert " << ZARBEX_VERSION << '\n';
    return 0;
  }
  if (options.from_screen) return RunFromScreen(options, out, err);

  RegisterPictureDecoders();
  if (options.slideshow) return RunSlideshow(options, out, err);

  ErrorCollector errors;
  std::optional<Converted> converted = ConvertPicture(options.inputs[0], options, errors, err);
  if (!converted) return 1;
  const RasterImage& remapped = *converted->remapped;
  const ConversionSettings& settings = converted->settings;

  if (!options.output.empty() &&
      !WriteBBCScreen(remapped, settings.mode, settings.palette, options.output)) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.disc_path.empty() &&
      !SaveBootDisc(&remapped, settings.mode, settings.palette,
                    [&] { return options.disc_path; })) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.preview_path.empty()) {
    const auto preview = PreviewOf(remapped, settings);
    const auto png = preview ? EncodePng(*preview) : std::nullopt;
    std::string why;
    if (!png || !WriteFileReplacing(options.preview_path, *png, &why)) {
      err << "zarbex-convert: cannot write the preview " << options.preview_path
          << (why.empty() ? "" : ": " + why) << '\n';
      return 1;
    }
  }
  out << ReportLines(*converted, options);
  return 0;
}

}  // namespace zarbex
