// Drives a ConversionState through the steps a window user takes: open, choose mode and
// method, set or choose the palette, refresh at the strength, save the dump and/or the disc.
#include "cli/convert_command.h"

#include <optional>

#include "app/conversion_state.h"
#include "cli/convert_options.h"
#include "convert/file_writer.h"
#include "convert/report_error.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

// Stands in for the window: reports the fixed strength and keeps the last preview.
class HeadlessView : public ConversionView {
 public:
  explicit HeadlessView(int strength) : strength_(strength) {}
  void ShowSourceImage(const RasterImage*) override {}
  void ShowPreviewImage(const RasterImage* image) override {
    preview_ = image != nullptr ? CloneImage(*image) : nullptr;
  }
  void SetSourceCaption(const std::string&) override {}
  void ShowPaletteSwatches(const PaletteTable&, int) override {}
  int CurrentStrength() override { return strength_; }
  const RasterImage* preview() const { return preview_.get(); }

 private:
  int strength_;
  std::unique_ptr<RasterImage> preview_;
};

// The reasons ReportError gives, kept for the error stream.
class ErrorCollector {
 public:
  ErrorCollector()
      : previous_(SetErrorHandler([this](const std::string& message) {
          const std::string prefix = ErrorMessageText("");
          reasons_.push_back(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size())
                                                           : message);
        })) {}
  ~ErrorCollector() { SetErrorHandler(std::move(previous_)); }
  bool empty() const { return reasons_.empty(); }
  void PrintTo(std::ostream& err) const {
    for (const std::string& reason : reasons_) err << "zarbex-convert: " << reason << '\n';
  }

 private:
  ErrorHandler previous_;
  std::vector<std::string> reasons_;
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
  HeadlessView view(options.strength);
  ConversionState state(view);
  state.SetSmoothScaling(options.smooth_scaling);
  state.OpenPicture(options.input);
  if (!state.HasPicture()) {
    errors.PrintTo(err);
    return 1;
  }
  state.SelectMode(options.mode_position);
  state.SelectMethod(options.method_position);
  if (options.palette) {
    for (std::size_t slot = 0; slot < options.palette->size(); ++slot) {
      state.SetPaletteSlot(static_cast<int>(slot), (*options.palette)[slot]);
    }
  } else if (options.auto_palette != 0) {
    state.RunAutoPalette(options.auto_palette == 1 ? AutoPaletteChoice::kFirstMethod
                                                   : AutoPaletteChoice::kSecondMethod);
  }
  // Every step above that changed something ended in a refresh at the strength, as in the window.
  if (state.remapped() == nullptr || !errors.empty()) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.output.empty()) {
    state.SaveScreen([&] { return options.output; });
    if (!errors.empty()) {
      errors.PrintTo(err);
      return 1;
    }
  }
  if (!options.disc_path.empty() && !state.SaveDiscImage([&] { return options.disc_path; })) {
    errors.PrintTo(err);
    return 1;
  }
  if (!options.preview_path.empty()) {
    const auto png = view.preview() ? EncodePng(*view.preview()) : std::nullopt;
    std::string why;
    if (!png || !WriteFileReplacing(options.preview_path, *png, &why)) {
      err << "zarbex-convert: cannot write the preview " << options.preview_path
          << (why.empty() ? "" : ": " + why) << '\n';
      return 1;
    }
  }
  if (options.print_palette) {
    const PaletteTable::Row& row = state.palette().RowOf(state.mode().number);
    out << PaletteNames({row.begin(), row.begin() + state.mode().colours}) << '\n';
  }
  return 0;
}

}  // namespace zarbex
