/*
 * Drives the zarbex-convert command through RunConvert, with string streams in place of standard
 * output and standard error, and checks each file and line it makes against the same result built
 * directly from the conversion library: scaling, remapping, the screen encoder, boot and slideshow
 * discs, the teletext search and the screen decoder. Each fixture test gets a fresh temporary
 * folder holding a 123 by 77 gradient PNG written in SetUp. Run empties both streams before every
 * call, so the text checked belongs to that call alone. Exit status 0 means success, 2 a usage
 * error with a one-line reason and a pointer to the help, and 1 a failure while loading or
 * writing. Snapshot records a whole folder before and after a run, to show that refused or failing
 * runs leave every existing file as it was.
 */
#include "cli/convert_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstdlib>
#include <sstream>

#include "cli/convert_options.h"
#include "convert/conversion/pipeline.h"
#include "convert/dither/auto_palette.h"
#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/files/boot_disc.h"
#include "convert/files/dfs_reader.h"
#include "convert/files/screen_file.h"
#include "convert/files/show_reader.h"
#include "convert/files/slideshow_disc.h"
#include "convert/machine/screen_decoder.h"
#include "convert/machine/screen_encoder.h"
#include "convert/machine/teletext_render.h"
#include "convert/search/quality_score.h"
#include "convert/search/remap_stage.h"
#include "convert/search/teletext_search.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/picture_formats.h"
#include "imaging/png_writer.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. Binary mode stops newline translation, and
// istreambuf_iterator copies every byte without the whitespace skipping of formatted input, so
// dumps, discs and catalogue lines compare byte for byte.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a temporary folder, the gradient picture both as an image in memory and as
// in.png on disk, and string streams that stand in for standard output and standard error.
class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neither 123 nor 77 matches a screen size, so every conversion below has to scale the
    // picture.
    picture_ = CreateBlankImage(123, 77);
    for (int y = 0; y < 77; ++y) {
      // Each pixel gets red 2x, green 3y and blue ((x xor y) times 2) masked to 8 bits. At x 5, y
      // 3 that is 10, 9 and 12. The largest red, 244 at x 122, and the largest green, 228 at y 76,
      // stay within a byte without masking.
      for (int x = 0; x < 123; ++x) picture_->row(y)[x] = MakeColour(2 * x, 3 * y, (x ^ y) * 2 & 255);
    }
    // The PNG encoding of the same pixels becomes the command's input, so the file on disk and
    // picture_ hold identical colours for the expected results to start from.
    const auto png = EncodePng(*picture_);
    input_ = (dir_ / "in.png").string();
    // The temporary ofstream writes and closes the file within this one statement, so the file is
    // complete before any test runs the command.
    std::ofstream(input_, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }

  // Runs the command the way a caller would and returns its exit status. Both streams are emptied
  // first, so out_ and err_ hold only this call's text, which the exact-match checks below depend
  // on.
  int Run(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    return RunConvert(arguments, out_, err_);
  }

  // temp_ must be declared before dir_: members are built in declaration order, and dir_ copies
  // temp_'s path when it is constructed.
  testing_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
  std::string input_;
  // Kept in memory so tests can build each expected screen from the same pixels the command reads
  // back from in.png.
  std::unique_ptr<RasterImage> picture_;
  std::ostringstream out_, err_;
};

// Every mode of BitmapModeTable is converted with Floyd-Steinberg at strength 75, and each dump
// and its catalogue line are compared with what the encoder makes from the same remapped picture.
TEST_F(ConvertCommandTest, EveryModeWritesTheEncodersBytes) {
  PaletteTable palette;
  // ResetPalette for modes 0 to 8 builds the defaults the command starts from; this one table then
  // serves every mode's expected result.
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  for (const ScreenMode& mode : BitmapModeTable) {
    // Each mode writes its own dump, named after the mode number, so the loop's files do not
    // overwrite one another.
    const std::string output = (dir_ / ("m" + std::to_string(mode.number) + ".scr")).string();
    ASSERT_EQ(Run({input_, output, "--mode", std::to_string(mode.number), "--dither",
                   "floyd-steinberg", "--strength=75"}),
              0)
        << err_.str();
    // The expected screen is smooth-scaled to the mode's width by 256 rows, then remapped with the
    // literal method 5 and strength 75 that stand for the options given above.
    const auto remapped =
        RemapImage(*ScaledCopy(*picture_, mode.width, 256, Smooth), mode.number, 5, 75, palette);
    EXPECT_EQ(ReadBytes(output), *EncodeBBCScreen(*remapped, mode.number, palette)) << mode.number;
    // The dump gets a companion .inf file, and its whole text must equal CatalogueLine for the
    // dump's path and mode.
    const auto inf = ReadBytes(output + ".inf");
    EXPECT_EQ(std::string(inf.begin(), inf.end()), CatalogueLine(output, mode.number));
  }
}

TEST_F(ConvertCommandTest, PaletteRawScalingPreviewAndPrint) {
  const std::string output = (dir_ / "out.bin").string();
  const std::string preview = (dir_ / "preview.png").string();
  // Options and positional names mix freely: --raw-scaling comes before INPUT, and OUTPUT sits
  // between options. The palette takes names and numbers alike.
  ASSERT_EQ(Run({"--raw-scaling", input_, "--mode=1", "--palette", "blue,7,red,cyan", output,
                 "--preview", preview, "--print-palette"}),
            0)
      << err_.str();
  // The numeric 7 comes back as its name, white, so the printed palette uses names whatever form
  // they were given in.
  EXPECT_EQ(out_.str(), "blue,white,red,cyan\n");
  PaletteTable palette;
  // Slots 0 to 3 of mode 1 take FixedColours 4, 7, 1 and 6. These are the indices of blue, white,
  // red and cyan in the name order black, red, green, yellow, blue, magenta, cyan, white.
  palette.Set(1, 0, FixedColours[4]);
  palette.Set(1, 1, FixedColours[7]);
  palette.Set(1, 2, FixedColours[1]);
  palette.Set(1, 3, FixedColours[6]);
  // Raw scaling to mode 1's 320 by 256, with method 0 and strength 50: the values used when
  // neither --dither nor --strength is given.
  const auto remapped = RemapImage(*ScaledCopy(*picture_, 320, 256, Raw), 1, 0, 50, palette);
  EXPECT_EQ(ReadBytes(output), *EncodeBBCScreen(*remapped, 1, palette));
  // The preview is a PNG of the remapped picture at screen width, so its pixel at column 9, row 5
  // must equal the remapped one.
  const auto shown = LoadPicture(preview);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width(), 320);
  EXPECT_EQ(shown->row(5)[9], remapped->row(5)[9]);
}

// A picture far larger than the screen is reduced while read for smooth scaling, the way the
// window's state loads it, and read whole for raw scaling, whose pixels are the picture's own.
TEST_F(ConvertCommandTest, LargePictureIsReducedForSmoothScalingOnly) {
  // Channels are masked to 8 bits so the pattern repeats across the wide picture. At x 300, y 100
  // the colour is 44, 44 and 72.
  auto big = CreateBlankImage(2600, 1100);
  for (int y = 0; y < 1100; ++y) {
    for (int x = 0; x < 2600; ++x) big->row(y)[x] = MakeColour(x & 255, (y * 3) & 255, (x ^ y) & 255);
  }
  // Written as a JPEG, a lossy format, so the expected results are built from the decoded file
  // rather than from big's own pixels.
  const std::string input =
      testing_support::WriteBytesFile(dir_, "big.jpg", testing_support::EncodeJpeg(*big, 90));
  const std::string smooth = (dir_ / "smooth.scr").string();
  const std::string raw = (dir_ / "raw.scr").string();
  // The same input is converted twice, once smoothly and once raw, into separate dumps that are
  // checked below.
  ASSERT_EQ(Run({input, smooth, "--mode", "0"}), 0) << err_.str();
  ASSERT_EQ(Run({input, raw, "--mode", "0", "--raw-scaling"}), 0) << err_.str();

  ConversionSettings settings;
  settings.mode = 0;
  const std::optional<PictureFile> file = PictureFile::Read(input, {});
  ASSERT_TRUE(file);
  // LoadSource reads the file with mode 0's settings. The test pins its reduction factor at 2 for
  // this picture, so the smooth dump must come from the picture read at that reduced size.
  const SourcePicture reduced = LoadSource(*file, settings, {}, nullptr);
  ASSERT_EQ(reduced.reduction, 2);
  // The smooth path runs the pipeline stages in turn, ScalePicture and then RemapWorking, and the
  // command's dump must match their result.
  const auto smooth_result = RemapWorking(*ScalePicture(reduced, settings, false).working, settings);
  EXPECT_EQ(ReadBytes(smooth), *EncodeBBCScreen(*smooth_result, 0, settings.palette));
  // The raw path loads the whole picture with LoadPicture and scales it straight to 640 by 256,
  // with method 0 and strength 50.
  const auto raw_result =
      RemapImage(*ScaledCopy(*LoadPicture(input), 640, 256, Raw), 0, 0, 50, settings.palette);
  EXPECT_EQ(ReadBytes(raw), *EncodeBBCScreen(*raw_result, 0, settings.palette));
}

// --auto-palette with a number must give the same palette as calling AutoPalette on the
// smooth-scaled picture.
TEST_F(ConvertCommandTest, AutoPaletteMatchesTheButton) {
  const std::string output = (dir_ / "auto.scr").string();
  // The option's number is one more than the argument AutoPalette takes: 2 here reaches it as 1,
  // and later tests pass 0 for an option of 1.
  ASSERT_EQ(Run({input_, output, "--mode", "5", "--auto-palette", "2", "--print-palette"}), 0);
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  AutoPalette(*ScaledCopy(*picture_, 320, 256, Smooth), 5, 1, palette);
  const PaletteTable::Row& row = palette.RowOf(5);
  // Mode 5 has four colours, so only the first four entries of its palette row are printed.
  EXPECT_EQ(out_.str(), PaletteNames({row.begin(), row.begin() + 4}) + "\n");
}

// With both --print-palette and --score given, the palette line comes first, followed by 'score: '
// and three decimals.
TEST_F(ConvertCommandTest, ScoreIsPrintedAfterThePalette) {
  const std::string output = (dir_ / "scored.scr").string();
  ASSERT_EQ(Run({input_, output, "--mode", "2", "--dither", "floyd-steinberg", "--score",
                 "--print-palette"}),
            0)
      << err_.str();
  // No --strength is given, so the expected remap uses 50, and DefaultPaletteTable gives the
  // palette the command starts from.
  const auto remapped = RemapImage(*ScaledCopy(*picture_, 160, 256, Smooth), 2,
                                   kDitherFloydSteinberg, 50, DefaultPaletteTable());
  char expected[32];
  // The score compares the remapped screen with the original 123 by 77 picture_, not with the
  // scaled copy, and %.3f formats it exactly as the printed text.
  std::snprintf(expected, sizeof expected, "%.3f", QualityScore(*picture_, *remapped));
  EXPECT_EQ(out_.str(), "black,red,green,yellow,blue,magenta,cyan,white\nscore: " +
                            std::string(expected) + "\n");
}

// Pictures made of two colours: the best palette holds both, in any mode of fewer colours. Raw
// scaling keeps the stripes' edges sharp, so every palette holding both is exact and the first
// such candidate wins.
TEST_F(ConvertCommandTest, AutoPaletteBestKeepsThePicturesColours) {
  // Vertical stripes 8 pixels wide. An odd x / 8 picks FixedColours 6, cyan, and an even one picks
  // 1, red, so x 0 to 7 are red and x 8 to 15 are cyan.
  auto stripes = CreateBlankImage(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) stripes->row(y)[x] = FixedColours[(x / 8) % 2 ? 6 : 1];
  }
  const std::string input = (dir_ / "stripes.png").string();
  const auto png = EncodePng(*stripes);
  // The same short-lived ofstream pattern as SetUp, so the file is closed before the runs read it.
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  // Each case names a mode, a dither method and the exact text --auto-palette best must print.
  const struct {
    const char* mode;
    const char* method;
    const char* palette;
  } cases[] = {
      {"0", "none", "red,cyan\n"},
      {"4", "floyd-steinberg", "red,cyan\n"},
      {"1", "floyd-steinberg", "black,red,green,cyan\n"},  // the first four holding both
      {"5", "bayer-4", "black,red,green,cyan\n"},
  };
  for (const auto& c : cases) {
    // Every case writes the same best.scr; only the printed palette is checked.
    ASSERT_EQ(Run({input, (dir_ / "best.scr").string(), "--mode", c.mode, "--dither", c.method,
                   "--auto-palette", "best", "--print-palette", "--raw-scaling"}),
              0)
        << err_.str();
    // The failure message names the mode and the method so a failing case can be told apart.
    EXPECT_EQ(out_.str(), c.palette) << c.mode << " " << c.method;
  }
}

// --best says what it chose, and the dump is what those settings make, seen from the distance
// given.
TEST_F(ConvertCommandTest, BestPrintsItsChoiceAndConvertsWithIt) {
  // Mode 2 with --best and --score at viewing distance 7, so the printed choice can be replayed
  // and compared below.
  const std::string output = (dir_ / "best.scr").string();
  ASSERT_EQ(Run({input_, output, "--mode", "2", "--best", "--score", "--viewing-distance", "7"}), 0)
      << err_.str();
  const std::string printed = out_.str();
  // Each buffer is one longer than its %31 or %95 field width, leaving room for sscanf's
  // terminator. strength starts at -1 so a value that was never parsed cannot pass as a real one.
  char method[32] = {}, scan[32] = {}, match[32] = {}, palette[96] = {};
  int strength = -1;
  double distance = 0, score = 0, again = 0;
  // The format reads, from the 'best:' line, the method, scan order, colour matching, palette up
  // to the next space, strength, distance and score, then the separate 'score:' line. All 8
  // conversions must succeed.
  ASSERT_EQ(std::sscanf(printed.c_str(),
                        "best: %31[^,], %31[^,], %31[^,], palette %95[^ ] strength %d, viewing "
                        "distance %lf, score %lf\nscore: %lf",
                        method, scan, match, palette, &strength, &distance, &score, &again),
            8)
      << printed;
  // %95[^ ] stops at the space before 'strength', so the palette keeps its trailing comma.
  EXPECT_EQ(std::string(palette), "black,red,green,yellow,blue,magenta,cyan,white,");
  EXPECT_EQ(distance, 7.0);
  // The score in --best's line must equal the one --score prints after it.
  EXPECT_EQ(score, again);
  const DitherMethodEntry* chosen = nullptr;
  // Looks up the printed method name in MethodTable. A name that matches no entry leaves chosen
  // null and stops the test.
  for (const DitherMethodEntry& entry : MethodTable) {
    if (std::string(method) == entry.name) chosen = &entry;
  }
  ASSERT_NE(chosen, nullptr) << method;
  // The reference is built at viewing distance 7, the distance given on the command line, so its
  // scores compare with the printed ones.
  const QualityReference reference(*picture_, 7.0);
  // The scan order and colour matching are rebuilt from the printed words: anything other than
  // 'serpentine' means left to right, and anything other than 'perceptual' means classic.
  RemapOptions options{std::string(scan) == "serpentine" ? ScanOrder::kSerpentine
                                                          : ScanOrder::kLeftToRight,
                       ColourDistance(std::string(match) == "perceptual" ? ColourMatch::kPerceptual
                                                                         : ColourMatch::kClassic)};
  options.reference = &reference;
  const auto working = ScaledCopy(*picture_, 160, 256, Smooth);
  // Replaying the printed choice on the smooth 160 by 256 copy must reproduce the dump byte for
  // byte.
  const auto remapped =
      RemapImage(*working, 2, chosen->code, strength, DefaultPaletteTable(), options);
  EXPECT_EQ(ReadBytes(output), *EncodeBBCScreen(*remapped, 2, DefaultPaletteTable()));
  // The printed score has three decimals, so a recomputed score may differ from it by up to half a
  // thousandth.
  EXPECT_NEAR(reference.ScoreOf(*remapped), score, 0.0005);
  // No worse than any of the original methods at full strength.
  for (const int original : {kDitherNone, kDitherSimple, kDitherFloydSteinberg, kDitherSierra24A}) {
    // Lower scores are better here, so each fixed method at strength 100 must score at least as
    // high as the chosen settings, within the same rounding.
    const auto other = RemapImage(*working, 2, original, 100, DefaultPaletteTable());
    EXPECT_LE(score, reference.ScoreOf(*other) + 0.0005) << original;
  }
}

// A strength given is kept by --best, which otherwise chooses one.
TEST_F(ConvertCommandTest, BestKeepsAStrengthGiven) {
  // Strength 60 is given, so --best must report it unchanged rather than choosing a strength of
  // its own.
  ASSERT_EQ(Run({input_, (dir_ / "s.scr").string(), "--mode", "5", "--best", "--strength", "60"}),
            0)
      << err_.str();
  // With no --viewing-distance given, the reported distance is 3.5.
  EXPECT_NE(out_.str().find(", strength 60, viewing distance 3.5, score "), std::string::npos)
      << out_.str();
}

// Every method of the table is reachable by its name, with the scan order and the colour
// matching, and the perceptual matching chooses the automatic palette too.
TEST_F(ConvertCommandTest, EveryMethodScanAndMatchReachTheEngine) {
  // One palette table and one reference serve every method and combination below.
  const PaletteTable palette = DefaultPaletteTable();
  // Built without a distance, the reference uses its default; only the optimising method is given
  // it.
  const QualityReference reference(*picture_);
  for (const DitherMethodEntry& method : MethodTable) {
    // The optimising method chooses its own scan and matching: once is enough.
    const bool optimising = method.kind == MethodKind::kOptimise;
    for (bool serpentine : {false, true}) {
      for (bool perceptual : {false, true}) {
        if (optimising && (serpentine || perceptual)) continue;
        // The method is passed by its table name, at strength 80 in mode 1, and the same file is
        // overwritten on each pass.
        std::vector<std::string> arguments = {input_, (dir_ / "m.scr").string(), "--mode=1",
                                              "--strength=80", "--dither", method.name};
        if (serpentine) arguments.push_back("--serpentine");
        if (perceptual) arguments.push_back("--colour-match=perceptual");
        ASSERT_EQ(Run(arguments), 0) << err_.str();
        // The options mirror the flags given, so each combination's expected remap uses the same
        // scan and matching the command was told to use.
        RemapOptions options{serpentine ? ScanOrder::kSerpentine : ScanOrder::kLeftToRight,
                             ColourDistance(perceptual ? ColourMatch::kPerceptual
                                                       : ColourMatch::kClassic)};
        // It starts from the diffusion that scores best against the picture itself.
        if (optimising) options.reference = &reference;
        // The expected screen uses the method's code, not its name, with the same strength and
        // palette as the run.
        const auto remapped = RemapImage(*ScaledCopy(*picture_, 320, 256, Smooth), 1,
                                         method.code, 80, palette, options);
        // The failure message carries the method name and both flags to identify the combination.
        EXPECT_EQ(ReadBytes(dir_ / "m.scr"), *EncodeBBCScreen(*remapped, 1, palette))
            << method.name << serpentine << perceptual;
      }
    }
  }
  // --colour-match perceptual must also steer the automatic palette, not only the remap.
  ASSERT_EQ(Run({input_, (dir_ / "a.scr").string(), "--mode", "5", "--auto-palette", "1",
                 "--colour-match", "perceptual", "--print-palette"}),
            0);
  PaletteTable expected = DefaultPaletteTable();
  // The option's 1 reaches AutoPalette as 0, and the perceptual distance is passed to it
  // explicitly.
  AutoPalette(*ScaledCopy(*picture_, 320, 256, Smooth), 5, 0, expected,
              ColourDistance(ColourMatch::kPerceptual));
  const PaletteTable::Row& row = expected.RowOf(5);
  EXPECT_EQ(out_.str(), PaletteNames({row.begin(), row.begin() + 4}) + "\n");
}

// Each argument list is a usage error: exit status 2, an error text of exactly two lines, and no
// output file.
TEST_F(ConvertCommandTest, UsageErrorsWriteNothing) {
  const std::string output = (dir_ / "never.scr").string();
  // The cases include out-of-range numbers such as strength 101 and -1, viewing distance 1.4 and
  // 12.5, and gamma 0.1, 5.01 and nan; malformed values; flags given a value; options that
  // conflict with --best or --auto-palette; previews that would overwrite the dump or its .inf;
  // mode 3; and misuses of --from-screen and --disc.
  const std::vector<std::vector<std::string>> cases = {
      {input_},
      {input_, output, "extra"},
      {input_, output, "--mode", "3"},
      {input_, output, "--mode"},
      {input_, output, "--mode=x"},
      {input_, output, "--dither", "ordered"},
      {input_, output, "--strength", "101"},
      {input_, output, "--strength=-1"},
      {input_, output, "--palette", "black,white,red"},
      {input_, output, "--mode", "0", "--palette", "black,purple"},
      {input_, output, "--auto-palette", "3"},
      {input_, output, "--auto-palette", "Best"},
      {input_, output, "--best=yes"},
      {input_, output, "--viewing-distance", "1.4"},
      {input_, output, "--viewing-distance", "12.5"},
      {input_, output, "--viewing-distance", "near"},
      {input_, output, "--best", "--dither", "simple"},
      {input_, output, "--best", "--serpentine"},
      {input_, output, "--colour-match", "classic", "--best"},
      {input_, output, "--best", "--palette", "0,1,2,3,4,5,6,7"},
      {input_, output, "--best", "--auto-palette", "best"},
      {input_, output, "--auto-palette", "best", "--palette", "0,1,2,3,4,5,6,7"},
      {input_, output, "--auto-palette", "1", "--palette", "0,1,2,3,4,5,6,7"},
      {input_, output, "--preview", output},
      {input_, output, "--preview=" + output + ".inf"},
      {input_, "--disc", output + ".ssd", "--preview", output + ".ssd"},
      {input_, output, "--raw-scaling=yes"},
      {input_, output, "--score=1"},
      {input_, output, "--serpentine=yes"},
      {input_, output, "--colour-match", "lab"},
      {input_, output, "--max-pixels", "0"},
      {input_, output, "--max-pixels=lots"},
      {input_, output, "--frobnicate"},
      {input_, "--mode", "1"},
      {"--disc", output},
      {input_, output, "--disc"},
      {input_, "--disc="},
      {input_, output, "--disc", output},
      {input_, ""},
      {input_, output, "--display"},
      {input_, output, "--slide-seconds", "5"},
      {input_, "--disc", output + ".ssd", "--slide-seconds", "0"},
      {input_, input_, "--disc", output + ".ssd", "--slide-seconds", "328"},
      {input_, input_, "--slideshow", output},
      {input_, input_, input_, "--disc", output + ".ssd", "--preview", output + ".png"},
      {input_, input_, output, "--disc", output},
      {"--slideshow", "--disc", output + ".ssd"},
      {"--from-screen", input_},
      {"--from-screen", input_, output, "extra"},
      {"--from-screen", input_, output, "--dither", "simple"},
      {"--from-screen", input_, output, "--disc", output + ".ssd"},
      {"--from-screen", input_, input_},
      {"--from-screen", input_, input_ + ".inf"},
      {"--from-screen", input_, output, "--mode", "2", "--palette", "black,white"},
      {"--from-screen=", output},
      {input_, output, "--fit", "zoom"},
      {input_, output, "--border", "8"},
      {input_, output, "--border", "2", "--mode", "0"},
      {input_, output, "--display-aspect", "16:9"},
      {input_, output, "--crop", "1,2,3"},
      {input_, output, "--crop", "1,2,3,4,5"},
      {input_, output, "--crop", "-1,0,5,5"},
      {input_, output, "--crop", "0,0,0,5"},
      {input_, output, "--crop=0,0,5,x"},
      {input_, output, "--brightness", "101"},
      {input_, output, "--contrast", "-101"},
      {input_, output, "--saturation", "half"},
      {input_, output, "--gamma", "0.1"},
      {input_, output, "--gamma", "5.01"},
      {input_, output, "--gamma", "nan"},
      {input_, output, "--normalize=yes"},
      {"--from-screen", input_, output, "--fit", "fit"},
  };
  for (const auto& arguments : cases) {
    // arguments.back() labels the failing case in the test's output.
    EXPECT_EQ(Run(arguments), 2) << arguments.back();
    const std::string message = err_.str();
    // One line saying what is wrong, one pointing to the help.
    EXPECT_NE(message.find("\nTry 'zarbex-convert --help'.\n"), std::string::npos) << message;
    // Exactly two newlines means the reason itself must fit on a single line.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 2) << message;
  }
  // Checked once after all cases: no case may have created the output.
  EXPECT_FALSE(fs::exists(output));
}

// Options set to their neutral values must leave the dump identical to one made without them.
TEST_F(ConvertCommandTest, NeutralPictureOptionsWriteTodaysBytes) {
  const std::string plain = (dir_ / "plain.scr").string();
  const std::string neutral = (dir_ / "neutral.scr").string();
  ASSERT_EQ(Run({input_, plain, "--dither", "floyd-steinberg"}), 0) << err_.str();
  // Fit stretch, border 0, display aspect 640x512, zero brightness, contrast and saturation, and
  // gamma 1.0 are all given, in both spaced and --name=value forms.
  ASSERT_EQ(Run({input_, neutral, "--dither", "floyd-steinberg", "--fit", "stretch",
                 "--border", "0", "--display-aspect", "640x512", "--brightness", "0",
                 "--contrast=0", "--saturation", "0", "--gamma", "1.0"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadBytes(neutral), ReadBytes(plain));
}

TEST_F(ConvertCommandTest, PictureOptionsReachTheStages) {
  // Each case pairs options with a function that fills in the settings they stand for on top of
  // ConversionSettings' defaults.
  const struct {
    std::vector<std::string> options;
    // A plain function pointer can hold the lambdas below because none of them captures anything.
    void (*expected)(ConversionSettings&);  // the settings they stand for
  } cases[] = {
      {{"--fit", "fit", "--border", "3", "--mode", "1"},
       [](ConversionSettings& s) {
         s.mode = 1;
         s.geometry.fit = Fit::kFit;
         s.geometry.border = 3;
       }},
      {{"--fit=fill", "--display-aspect", "4:3", "--mode", "8"},
       [](ConversionSettings& s) {
         s.mode = 8;
         s.geometry.fit = Fit::kFill;
         s.geometry.display_aspect = DisplayAspect::k4x3;
       }},
      {{"--crop", "10,5,60,40", "--fit", "fit", "--mode", "5"},
       [](ConversionSettings& s) {
         s.mode = 5;
         s.geometry.fit = Fit::kFit;
         s.geometry.crop = PixelRect{10, 5, 60, 40};
       }},
      {{"--brightness", "-20", "--contrast", "30", "--saturation=-100", "--gamma", "2.2"},
       [](ConversionSettings& s) {
         // Designated initialisers set brightness, contrast, saturation and gamma together; any
         // member not named takes its default value.
         s.adjustments = {.brightness = -20, .contrast = 30, .saturation = -100, .gamma = 2.2};
       }},
      {{"--normalize", "--mode", "0"},
       [](ConversionSettings& s) {
         s.mode = 0;
         s.adjustments.normalize = true;
       }},
  };
  for (const auto& c : cases) {
    const std::string output = (dir_ / "options.scr").string();
    // The input and output come first, then the case's options.
    std::vector<std::string> arguments = {input_, output};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    // Fresh default settings, changed only by the case's function, so every default the options do
    // not touch must equal the command's own.
    ConversionSettings settings;
    c.expected(settings);
    // The expected result runs the stages in order: scale, adjust against the original picture,
    // then remap within working_area.
    ScaledPicture scaled = ScalePicture(*picture_, settings, false);
    AdjustPicture(scaled, *picture_, settings);
    const auto remapped = RemapWorking(*scaled.working, scaled.working_area, settings);
    EXPECT_EQ(ReadBytes(output), *EncodeBBCScreen(*remapped, settings.mode, settings.palette))
        << c.options.front();
  }
  // The border of a fit is the slot's colour: read back, the top rows of a wide picture are
  // all slot 3.
  const std::string output = (dir_ / "bordered.scr").string();
  ASSERT_EQ(Run({input_, output, "--fit", "fit", "--border", "3", "--mode", "1"}), 0);
  // The bordered dump is decoded with mode 1's default palette, to read back the colour of each
  // pixel.
  const auto screen = DecodeBBCScreen(ReadBytes(output), 1, DefaultPaletteTable());
  ASSERT_TRUE(screen);
  const Colour slot3 = DefaultPaletteTable().Get(1, 3);
  // Rows 0, 20, 235 and 255 lie above and below the 123 by 77 picture fitted to the screen, and
  // every pixel across them must be slot 3.
  for (int y : {0, 20, 235, 255}) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(screen->row(y)[x], slot3) << x << "," << y;
  }
}

TEST_F(ConvertCommandTest, TheScoreMeasuresAgainstThePictureAsPlaced) {
  // A red picture fitted with a black border converts exactly: the score is that of a perfect
  // result, however far the screen is from the picture stretched.
  auto red = CreateBlankImage(300, 100);
  // Every one of the 300 by 100 pixels is FixedColours 1, red.
  for (int k = 0; k < 300 * 100; ++k) red->pixels()[k] = FixedColours[1];
  const std::string input = testing_support::WritePngFile(dir_, "red.png", *red);
  const std::string output = (dir_ / "red.scr").string();
  // Runs a --score conversion with extra options and returns the number after the first colon of
  // standard output. A failed run is recorded but its output is still parsed.
  const auto score = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments = {input, output, "--score"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    EXPECT_EQ(Run(arguments), 0) << err_.str();
    // std::stod skips the space after the colon and stops at the newline.
    return std::stod(out_.str().substr(out_.str().find(':') + 1));
  };
  // With fit the score must be under 0.5, the mark of a perfect result.
  EXPECT_LT(score({"--fit", "fit"}), 0.5);
  // Decoded as mode 2, the default mode, the fitted screen with its border is far from the whole
  // red picture, so compared unplaced it scores over 10.
  const auto screen = DecodeBBCScreen(ReadBytes(output), 2, DefaultPaletteTable());
  ASSERT_TRUE(screen);
  EXPECT_GT(QualityScore(*red, *screen), 10);
  // Stretched with no options the screen is all red, which also scores as perfect.
  EXPECT_LT(score({}), 0.5);
  // The searches measure against the same picture as placed: the palette they choose holds the
  // red and keeps the black of the border in its slot (stretched, red alone would do).
  for (const char* search : {"--auto-palette=best", "--best"}) {
    // Mode 0 has two colours, so a red picture placed with a black border needs exactly black and
    // red.
    ASSERT_EQ(Run({input, output, "--mode", "0", "--fit", "fit", search, "--print-palette"}), 0)
        << err_.str();
    // The palette's line is the last: --best's own comes before it.
    const std::string printed = out_.str();
    // The search starts two characters before the end to skip the final newline, so it finds the
    // newline that ends the line before, or npos when only one line was printed.
    const std::size_t before = printed.rfind('\n', printed.size() - 2);
    EXPECT_EQ(printed.substr(before == std::string::npos ? 0 : before + 1), "black,red\n")
        << search;
  }
}

TEST_F(ConvertCommandTest, ACropThatLeavesThePictureIsRefused) {
  const std::string output = (dir_ / "cropped.scr").string();
  // Taking the four numbers as x, y, width and height, 100 plus 24 ends one column past the
  // 123-pixel width, so the crop is refused with status 1.
  EXPECT_EQ(Run({input_, output, "--crop", "100,0,24,10"}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: cannot crop " + input_ +
                            ": the crop 100,0,24,10 leaves the picture (123 x 77 pixels)\n");
  // A refused crop writes nothing.
  EXPECT_FALSE(fs::exists(output));
  // 100 plus 23 ends exactly at 123, and a height of 77 covers the whole picture, so this crop is
  // accepted.
  EXPECT_EQ(Run({input_, output, "--crop", "100,0,23,77"}), 0) << err_.str();
}

// Everything in the folder: each file's bytes, each link's target, each folder's name.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keys are paths relative to dir, and std::map keeps them sorted, so two snapshots of the same
  // folder compare equal entry by entry.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // The link test comes first because is_directory and reading bytes both follow links.
    // Otherwise a link would be recorded as its target's folder or contents, and a change to the
    // link itself would go unseen.
    if (entry.is_symlink()) {
      files[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name] = "folder";
    } else {
      // Files are stored as their full contents, so any rewrite with different bytes shows up.
      const auto bytes = ReadBytes(entry.path());
      files[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return files;
}

// Loading and writing failures exit with status 1 and print a message line followed by the reason
// on a line of its own.
TEST_F(ConvertCommandTest, FailuresExitWithOne) {
  const std::string output = (dir_ / "x.scr").string();
  // A picture that cannot be loaded: the message, then why on a line of its own.
  const std::string missing = (dir_ / "missing.jpg").string();
  EXPECT_EQ(Run({missing, output}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to load the picture file (" + missing +
                            ") in OpenPicture().\nzarbex-convert: no such file or folder\n");
  // 123 by 77 is 9471 pixels, over the budget of 9000, so loading is refused.
  EXPECT_EQ(Run({input_, output, "--max-pixels", "9000"}), 1);  // the picture is 123 x 77
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to load the picture file (" + input_ +
                            ") in OpenPicture().\nzarbex-convert: the picture is 123 x 77 pixels, "
                            "more than the budget of 9000 pixels (--max-pixels)\n");
  // A refused load writes no dump.
  EXPECT_FALSE(fs::exists(output));
  // A budget of exactly 9471 equals the picture's size and is accepted, so a picture exactly as
  // large as the budget passes.
  EXPECT_EQ(Run({input_, output, "--max-pixels=9471"}), 0) << err_.str();
  // A folder where the dump should go makes its creation fail with 'is a folder'.
  fs::create_directories(dir_ / "folder.scr");
  EXPECT_EQ(Run({input_, (dir_ / "folder.scr").string()}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to create file (" + (dir_ / "folder.scr").string() +
                            ") in WriteBBCScreen().\nzarbex-convert: is a folder\n");
  // A preview inside a folder that does not exist fails with 'no such folder'.
  const std::string preview = (dir_ / "missing" / "p.png").string();
  EXPECT_EQ(Run({input_, output, "--preview", preview}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to create file (" + preview +
                            ") in WritePreview().\nzarbex-convert: no such folder\n");
}

// A run's files are committed together: whichever of them cannot be written, the dump, its
// catalogue file, the disc and the preview written by an earlier run all stay as they were.
TEST_F(ConvertCommandTest, AFailureAtAnyFileOfARunKeepsEveryEarlierFile) {
  // The first run writes all four files: the dump, its .inf, the disc and the preview.
  const std::string dump = (dir_ / "p.scr").string();
  const std::string disc = (dir_ / "p.ssd").string();
  const std::string preview = (dir_ / "p.png").string();
  ASSERT_EQ(Run({input_, dump, "--disc", disc, "--preview", preview}), 0) << err_.str();
  // Converted again differently, each file in turn is made unwritable by a folder in the way
  // of its temporary's target (a folder where the file should go).
  const std::string targets[] = {dump, dump + ".inf", disc, preview};
  for (const std::string& target : targets) {
    // before is taken with the original file still in place.
    const auto before = Snapshot(dir_);
    // The file is moved aside and a folder put in its place, so writing that one file fails.
    const fs::path moved = target + ".kept";
    fs::rename(target, moved);
    fs::create_directories(target);
    // Mode 1 makes different contents, so any file written before the failing one would show up in
    // the snapshot.
    EXPECT_EQ(Run({input_, dump, "--disc", disc, "--preview", preview, "--mode", "1"}), 1)
        << target;
    EXPECT_NE(err_.str().find("is a folder"), std::string::npos) << err_.str();
    // The folder is removed and the file moved back before comparing, so the snapshot shows only
    // what the failed run changed.
    fs::remove(target);
    fs::rename(moved, target);
    EXPECT_EQ(Snapshot(dir_), before) << target;
  }
  // A disc or preview in a folder that does not exist fails the run before the dump is touched.
  for (const char* option : {"--disc", "--preview"}) {
    // Each option points two missing folders deep.
    const auto before = Snapshot(dir_);
    EXPECT_EQ(Run({input_, dump, option, (dir_ / "no" / "such" / "x").string(), "--mode", "1"}),
              1);
    EXPECT_EQ(Snapshot(dir_), before) << option;
  }
}

// A picture cut short is converted from what it holds, and the user is told what is missing;
// a whole picture says nothing.
TEST_F(ConvertCommandTest, DamagedPictureIsConvertedWithAWarning) {
  // Noise, which compresses little: half the file holds about half the rows.
  auto noise = CreateBlankImage(256, 128);
  // A linear congruential generator seeded with 1 gives the same noise on every run. The first
  // step gives 1015568748, and shifted right by 8 that is 3967065, the first pixel.
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < noise->pixel_count(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The shift keeps the generator's high bits, which vary more than its low ones.
    noise->pixels()[i] = seed >> 8;
  }
  auto bytes = *EncodePng(*noise);
  // Only the first half of the PNG's bytes is kept, so the image data ends partway.
  bytes.resize(bytes.size() / 2);
  const std::string cut = (dir_ / "cut.png").string();
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string output = (dir_ / "cut.scr").string();
  ASSERT_EQ(Run({cut, output}), 0) << err_.str();
  // rfind starting at position 0 can only match at the start, so this checks that the warning
  // begins the error text.
  EXPECT_EQ(err_.str().rfind("zarbex-convert: " + cut + ": warning: damaged data after row ", 0), 0u)
      << err_.str();
  EXPECT_NE(err_.str().find(" of 128: the rest is black"), std::string::npos) << err_.str();
  // The dump still has its full 20480 bytes, the size of a mode 2 screen, mode 2 being the
  // default.
  EXPECT_EQ(fs::file_size(output), 20480u);
  // A whole picture must produce no warning at all.
  ASSERT_EQ(Run({input_, output}), 0);
  EXPECT_EQ(err_.str(), "");
}

// Two picture names are read as INPUT OUTPUT; an OUTPUT that is a picture is never replaced
// with a dump unless --force says so.
TEST_F(ConvertCommandTest, APictureNamedAsOutputIsRefusedWithoutForce) {
  // A second picture beside the first, to be named as OUTPUT.
  const std::string second = (dir_ / "second.png").string();
  fs::copy_file(input_, second);
  const auto before = Snapshot(dir_);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{input_, second},
        std::vector<std::string>{input_, second, "--disc", (dir_ / "show.ssd").string()}}) {
    // Whether or not a disc is also asked for, two picture names are refused with status 2.
    EXPECT_EQ(Run(words), 2);
    EXPECT_NE(err_.str().find("is a picture"), std::string::npos) << err_.str();
    // The message points to both ways forward: --slideshow and --force.
    EXPECT_NE(err_.str().find("--slideshow"), std::string::npos);
    EXPECT_NE(err_.str().find("--force"), std::string::npos);
    // The folder must be untouched after each refusal.
    EXPECT_EQ(Snapshot(dir_), before);
  }
  // With --force the dump replaces second.png; its 20480 bytes are a mode 2 screen.
  EXPECT_EQ(Run({input_, second, "--force"}), 0) << err_.str();
  EXPECT_EQ(fs::file_size(second), 20480u);
}

// The preview, or only what is printed, may be all a run makes.
TEST_F(ConvertCommandTest, ARunMayMakeOnlyAPreviewOrAReport) {
  const std::string preview = (dir_ / "only.png").string();
  // No OUTPUT, only --preview: the run succeeds and makes the preview.
  EXPECT_EQ(Run({input_, "--preview", preview}), 0) << err_.str();
  EXPECT_TRUE(fs::exists(preview));
  // With only --print-palette the run writes nothing but standard output, and that is allowed.
  EXPECT_EQ(Run({input_, "--print-palette"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("black"), std::string::npos);
  // INPUT alone has nothing to make, so it is a usage error.
  EXPECT_EQ(Run({input_}), 2);
}


// A run that would write over its own input, or write one file twice, is refused before
// anything is written, naming both files.
TEST_F(ConvertCommandTest, FilesThatClashAreRefusedAndNothingIsWritten) {
  // A symbolic link and a hard link both reach in.png, one through its name and one as the same
  // file on disk.
  fs::create_symlink(input_, dir_ / "link.png");
  fs::create_hard_link(input_, dir_ / "hard.png");
  // x.inf links to in.png by a relative name, resolved in dir_, so a dump named x would write its
  // catalogue file over in.png.
  fs::create_symlink("in.png", dir_ / "x.inf");
  // Creates a file holding 'earlier' and its name and returns its path, so any overwrite would
  // change the snapshot.
  const auto earlier = [&](const std::string& name) {
    std::ofstream((dir_ / name).string(), std::ios::binary) << "earlier " << name;
    return (dir_ / name).string();
  };
  const std::string out = earlier("out"), out_inf = earlier("out.inf"),
                    shot_inf = earlier("shot.inf");
  const std::string shot = (dir_ / "shot").string(), link = (dir_ / "link.png").string(),
                    hard = (dir_ / "hard.png").string();
  // Paths with a '.' component name the same file by a different spelling, both for a file that
  // exists (out) and one that does not yet (new).
  const std::string dot_out = (dir_ / "." / "out").string();
  const std::string new_out = (dir_ / "new").string(), dot_new = (dir_ / "." / "new").string();
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{input_, input_}, "OUTPUT '" + input_ + "' is the same file as INPUT '" + input_ + "'"},
      {{input_, "--disc", input_},
       "--disc '" + input_ + "' is the same file as INPUT '" + input_ + "'"},
      {{input_, out, "--preview", input_},
       "--preview '" + input_ + "' is the same file as INPUT '" + input_ + "'"},
      {{input_, link}, "OUTPUT '" + link + "' is the same file as INPUT '" + input_ + "'"},
      {{link, hard}, "OUTPUT '" + hard + "' is the same file as INPUT '" + link + "'"},
      {{shot_inf, shot},
       "OUTPUT.inf '" + shot_inf + "' is the same file as INPUT '" + shot_inf + "'"},
      {{hard, (dir_ / "x").string()},
       "OUTPUT.inf '" + (dir_ / "x.inf").string() + "' is the same file as INPUT '" + hard + "'"},
      {{input_, out, "--disc", out_inf},
       "--disc '" + out_inf + "' is the same file as OUTPUT.inf '" + out_inf + "'"},
      {{input_, out, "--preview", dot_out},
       "--preview '" + dot_out + "' is the same file as OUTPUT '" + out + "'"},
      {{input_, out, "--disc", dot_out},
       "--disc '" + dot_out + "' is the same file as OUTPUT '" + out + "'"},
      // Files that do not exist yet are compared by where they would be.
      {{input_, new_out, "--disc", dot_new},
       "--disc '" + dot_new + "' is the same file as OUTPUT '" + new_out + "'"},
      {{input_, "--disc", new_out, "--preview", dot_new},
       "--preview '" + dot_new + "' is the same file as --disc '" + new_out + "'"},
  };
  // One snapshot before all cases; every case must leave the folder exactly as it was.
  const auto before = Snapshot(dir_);
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), 2) << c.message;
    // Each refusal names the two clashing roles, such as OUTPUT.inf or --disc, with their paths as
    // given, then the help pointer.
    EXPECT_EQ(err_.str(), "zarbex-convert: " + c.message + "\nTry 'zarbex-convert --help'.\n");
    EXPECT_EQ(Snapshot(dir_), before) << c.message;
  }
}

// A stream whose every write fails, as standard output does on a full disk.
class FullStream : public std::streambuf {
 protected:
  // Returning eof from overflow makes every single-character write fail.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Returning 0 from xsputn makes bulk writes fail too, so the ostream sets badbit at its first
  // write.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Help, version and a printed palette all write to standard output. When that stream fails, the
// exit status is 1 and the error text begins with the message.
TEST_F(ConvertCommandTest, OutputThatCannotBeWrittenExitsWithOne) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"--version"},
      {input_, (dir_ / "out").string(), "--print-palette"},
  };
  for (const auto& arguments : cases) {
    FullStream full;
    std::ostream out(&full);
    std::ostringstream err;
    // RunConvert is called directly because Run would pass the fixture's string streams.
    EXPECT_EQ(RunConvert(arguments, out, err), 1) << arguments[0];
    EXPECT_EQ(err.str().rfind("zarbex-convert: cannot write to standard output\n", 0), 0u)
        << err.str();
  }
}

#if defined(__linux__)
// The program itself, its standard output a device that is always full.
TEST_F(ConvertCommandTest, TheProgramSaysWhenStandardOutputIsFull) {
  // The test is skipped on systems that have no /dev/full.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "--version"}) {
    const std::string errors = (dir_ / "errors").string();
    // The program path and the errors file are single-quoted for the shell. Standard output goes
    // to /dev/full and standard error to the file.
    const std::string command = std::string("'") + ZARBEX_CONVERT_PROGRAM + "' " + option +
                                " >/dev/full 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status; WIFEXITED and WEXITSTATUS check that the program ended
    // normally with code 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << option;
    const auto bytes = ReadBytes(errors);
    // The second line gives the reason, disk full.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "zarbex-convert: cannot write to standard output\nzarbex-convert: disk full\n");
  }
}
#endif

TEST_F(ConvertCommandTest, DiscAloneOrBesideTheDump) {
  // The expected dump is mode 5 with slots 1 and 2 set to cyan, the --palette given below, using
  // the simple method at the default strength.
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  palette.Set(5, 1, FixedColours[6]);
  palette.Set(5, 2, FixedColours[6]);
  const auto remapped =
      RemapImage(*ScaledCopy(*picture_, 160, 256, Smooth), 5, kDitherSimple, 50, palette);
  const std::vector<unsigned char> dump = *EncodeBBCScreen(*remapped, 5, palette);

  // A name with spaces and mixed case, to show how the disc title is made.
  const std::string alone = (dir_ / "Sunset over the bay.ssd").string();
  ASSERT_EQ(Run({input_, "--disc", alone, "--mode=5", "--dither=simple",
                 "--palette=black,cyan,cyan,white"}),
            0)
      << err_.str();
  // The title is the name's first 12 characters in capitals, 'SUNSET OVER ' with its trailing
  // space. The physical colours 0, 6, 6, 7 are black, cyan, cyan and white.
  EXPECT_EQ(ReadBytes(alone), *MakeBootDisc({5, dump, {0, 6, 6, 7}, "SUNSET OVER "}));
  const auto cat = testing_support::ReadDfsCatalogue(ReadBytes(alone));
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->title, "SUNSET OVER ");
  // The disc's first file holds the very bytes the dump would have.
  EXPECT_EQ(cat->entries[0].data, dump);
  // Nothing but the disc: no dump, no catalogue file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

  const std::string output = (dir_ / "both.scr").string();
  const std::string disc = (dir_ / "both.ssd").string();
  ASSERT_EQ(Run({input_, output, "--disc=" + disc, "--mode=5", "--dither=simple",
                 "--palette=black,cyan,cyan,white"}),
            0)
      << err_.str();
  // With OUTPUT also given, the dump file holds the same bytes as the disc-only run.
  EXPECT_EQ(ReadBytes(output), dump);
  EXPECT_TRUE(fs::exists(output + ".inf"));
  const auto both = testing_support::ReadDfsCatalogue(ReadBytes(disc));
  ASSERT_TRUE(both);
  // Here the title is both.ssd's name in capitals, and the screen file on the disc is SCREEN.
  EXPECT_EQ(both->title, "BOTH");
  EXPECT_EQ(both->entries[0].name, "SCREEN");
  EXPECT_EQ(both->entries[0].data, ReadBytes(output));

  // A disc named .dsd, in any case, has both sides, the same first side and an empty second.
  const std::string two = (dir_ / "two.Dsd").string();
  ASSERT_EQ(Run({input_, "--disc", two, "--mode=5", "--dither=simple",
                 "--palette=black,cyan,cyan,white"}),
            0)
      << err_.str();
  const std::vector<unsigned char> sides = ReadBytes(two);
  // The last field, true, asks MakeBootDisc for two sides; the name two.Dsd shows the extension is
  // matched in any case.
  EXPECT_EQ(sides, *MakeBootDisc({5, dump, {0, 6, 6, 7}, "TWO", true}));
  // Side 0 alone must equal the one-sided disc with the same title.
  EXPECT_EQ(testing_support::DsdSide(sides, 0), *MakeBootDisc({5, dump, {0, 6, 6, 7}, "TWO"}));
}

// A disc that cannot be created fails with status 1 and names WriteBootDisc.
TEST_F(ConvertCommandTest, ADiscThatCannotBeWrittenExitsWithOne) {
  const std::string output = (dir_ / "ok.scr").string();
  fs::create_directories(dir_ / "folder.ssd");
  const std::string folder = (dir_ / "folder.ssd").string();
  EXPECT_EQ(Run({input_, output, "--disc", folder}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to create file (" + folder +
                            ") in WriteBootDisc().\nzarbex-convert: is a folder\n");
  // The folder that blocked the disc is left in place.
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.ssd"));
  const std::string nowhere = (dir_ / "missing" / "x.ssd").string();
  EXPECT_EQ(Run({input_, "--disc", nowhere}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to create file (" + nowhere +
                            ") in WriteBootDisc().\nzarbex-convert: no such folder\n");
}

// A screen written with one palette reads back, with that palette, as the remapped picture.
TEST_F(ConvertCommandTest, FromScreenWritesTheDumpsPicture) {
  // A dump is made first, in mode 1 with a palette of blue, white, red and cyan.
  const std::string dump = (dir_ / "screen").string();
  ASSERT_EQ(Run({input_, dump, "--mode", "1", "--palette", "blue,white,red,cyan"}), 0)
      << err_.str();
  PaletteTable palette = DefaultPaletteTable();
  const std::vector<unsigned char> bytes = ReadBytes(dump);
  // Each case gives --from-screen options and the mode 1 slots the decode should use. display
  // marks the cases passed through DisplayShape.
  const struct {
    std::vector<std::string> options;
    std::vector<Colour> slots;  // mode 1's row
    bool display;
  } cases[] = {
      {{"--mode", "1", "--palette", "blue,white,red,cyan"},
       {FixedColours[4], FixedColours[7], FixedColours[1], FixedColours[6]}, false},
      {{"--mode=1", "--display"}, {FixedColours[0], FixedColours[1], FixedColours[3],
                                   FixedColours[7]}, true},
  };
  for (const auto& c : cases) {
    const std::string output = (dir_ / "back.png").string();
    std::vector<std::string> arguments = {"--from-screen", dump, output};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    // The shared palette's mode 1 row is overwritten for each case, so each decode uses only that
    // case's slots.
    for (int slot = 0; slot < 4; ++slot) palette.Set(1, slot, c.slots[slot]);
    auto expected = DecodeBBCScreen(bytes, 1, palette);
    // With --display the decoded screen is reshaped as DisplayShape does it.
    if (c.display) expected = DisplayShape(*expected);
    const auto written = LoadPicture(output);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->width(), expected->width());
    ASSERT_EQ(written->height(), expected->height());
    // Sizes are checked first so std::equal cannot read past either buffer; then every pixel must
    // match.
    EXPECT_TRUE(std::equal(written->pixels(), written->pixels() + written->pixel_count(),
                           expected->pixels()));
    // Removed so the next case cannot pass on an earlier file.
    fs::remove(output);
  }
}

// A dump read back through a link is the file the link names: its own catalogue file is an
// input, never the picture's place. A pipe is refused at once rather than waited on.
TEST_F(ConvertCommandTest, FromScreenSeesThroughLinksAndRefusesPipes) {
  const std::string dump = (dir_ / "out").string();
  ASSERT_EQ(Run({input_, dump, "--mode", "1"}), 0) << err_.str();
  const std::string link = (dir_ / "l").string();
  // A link to the dump, so the dump's own .inf can be named while the input is given only as the
  // link.
  fs::create_symlink(dump, link);
  const auto before = Snapshot(dir_);
  // Naming the dump's .inf as the output is refused with status 2, even though the input was given
  // through the link.
  EXPECT_EQ(Run({"--from-screen", link, dump + ".inf", "--mode", "1"}), 2);
  EXPECT_NE(err_.str().find("DUMP.inf"), std::string::npos) << err_.str();
  EXPECT_EQ(Snapshot(dir_), before);
  // Through the link the catalogue file beside the dump tells the mode's group.
  EXPECT_EQ(Run({"--from-screen", link, (dir_ / "back.png").string()}), 2);
  EXPECT_NE(err_.str().find(dump + ".inf gives"), std::string::npos) << err_.str();

  const std::string pipe = (dir_ / "pipe").string();
  // A named pipe; opening it for reading would block until a writer appears.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The pipe is refused with status 1 and no picture is written.
  EXPECT_EQ(Run({"--from-screen", pipe, (dir_ / "p.png").string(), "--mode", "1"}), 1);
  EXPECT_NE(err_.str().find("not a regular file"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(dir_ / "p.png"));
}

TEST_F(ConvertCommandTest, ModeSevenSavesTheSearchedScreenAndReadsItBack) {
  const std::string dump = (dir_ / "m7.scr").string();
  const std::string preview = (dir_ / "m7.png").string();
  // Mode 7 with a preview and --score.
  ASSERT_EQ(Run({input_, dump, "--mode", "7", "--preview", preview, "--score"}), 0) << err_.str();
  const std::vector<unsigned char> bytes = ReadBytes(dump);
  // The expected page comes from searching a copy scaled to the teletext grid, with default
  // options and the eye model at the default viewing distance.
  const auto grid = ScaledCopy(*picture_, kTeletextGridWidth, kTeletextGridHeight, Smooth);
  const std::vector<std::uint8_t> searched =
      *SearchTeletextScreen(*grid, {}, 0, {}, TeletextSearchEye(kDefaultViewingDistance));
  // The dump holds the searched screen's bytes unchanged.
  EXPECT_EQ(bytes, std::vector<unsigned char>(searched.begin(), searched.end()));
  const auto inf = ReadBytes(dump + ".inf");
  EXPECT_EQ(std::string(inf.begin(), inf.end()), "$.M7.SCR  007C00 000000 0003E8");
  // Standard output begins with the score line.
  EXPECT_EQ(out_.str().rfind("score: ", 0), 0u) << out_.str();
  const auto shown = LoadPicture(preview);
  ASSERT_TRUE(shown);
  // The mode 7 preview is 320 by 256.
  EXPECT_EQ(shown->width(), 320);
  EXPECT_EQ(shown->height(), 256);

  // Read back through its catalogue file: the page as the character generator draws it.
  const auto drawn = RenderTeletext(bytes);
  // The page is read back with and without --display. The expected image is the rendered teletext,
  // reshaped by TeletextOnDisplay when --display is given.
  for (const bool display : {false, true}) {
    const std::string back = (dir_ / "back.png").string();
    std::vector<std::string> arguments = {"--from-screen", dump, back};
    if (display) arguments.push_back("--display");
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    // CloneImage makes the plain case an owned image, like the reshaped one.
    const auto expected = display ? TeletextOnDisplay(*drawn) : CloneImage(*drawn);
    const auto written = LoadPicture(back);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->width(), expected->width());
    ASSERT_EQ(written->height(), expected->height());
    EXPECT_TRUE(std::equal(written->pixels(), written->pixels() + written->pixel_count(),
                           expected->pixels()));
  }
}

TEST_F(ConvertCommandTest, ModeSevenTakesItsOwnOptionsOnly) {
  const std::string dump = (dir_ / "m7.scr").string();
  // Three mode 7 options turn off three kinds of code; the bytes of the result are then checked.
  ASSERT_EQ(Run({input_, dump, "--mode", "7", "--no-hold-graphics", "--no-separated-graphics",
                 "--no-background-changes"}),
            0)
      << err_.str();
  for (const unsigned char byte : ReadBytes(dump)) {
    // The top bit is masked off so both forms of each byte are checked the same way.
    const int code = byte & 0x7F;
    EXPECT_TRUE(code >= 0x20 || (code > 0x10 && code < 0x18)) << int{byte};
  }
  // A caption placed at the top of the page.
  ASSERT_EQ(Run({input_, dump, "--mode", "7", "--caption", "ZARBEX", "--caption-top"}), 0)
      << err_.str();
  const std::vector<unsigned char> captioned = ReadBytes(dump);
  // The first kTeletextColumns bytes form the top row, and the caption's text must appear there
  // after the two bytes given.
  const std::string top_row(captioned.begin(), captioned.begin() + kTeletextColumns);
  EXPECT_NE(top_row.find("\x9C\x87ZARBEX"), std::string::npos);
  // Read back, a mode 7 dump has no palette to give or print.
  const std::string back = (dir_ / "back.png").string();
  // Read back, a mode 7 dump refuses a palette or its printing with status 2 and writes no output.
  for (const char* option : {"--palette=black,white", "--print-palette"}) {
    EXPECT_EQ(Run({"--from-screen", dump, back, option}), 2) << option;
    EXPECT_NE(err_.str().find("does not apply to mode 7"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(back));
  }
  // Bitmap-mode options are refused with mode 7, and mode 7's own options with other modes.
  // --caption-top needs --caption, and a caption one longer than kMaxCaption is refused.
  const std::vector<std::vector<std::string>> refused = {
      {input_, dump, "--mode", "7", "--dither", "simple"},
      {input_, dump, "--mode", "7", "--palette", "black,red,green,yellow,blue,magenta,cyan,white"},
      {input_, dump, "--mode", "7", "--auto-palette", "best"},
      {input_, dump, "--mode", "7", "--best"},
      {input_, dump, "--mode", "7", "--print-palette"},
      {input_, dump, "--mode", "2", "--no-hold-graphics"},
      {input_, dump, "--mode", "2", "--caption", "HI"},
      {input_, dump, "--mode", "7", "--caption-top"},
      {input_, dump, "--mode", "7", "--caption", std::string(kMaxCaption + 1, 'x')},
  };
  for (const auto& arguments : refused) {
    // The dump is removed before each case, so its absence afterwards shows that nothing was
    // written.
    fs::remove(dump);
    EXPECT_EQ(Run(arguments), 2) << arguments.back();
    EXPECT_FALSE(fs::exists(dump));
  }
}

// A mode 7 screen goes on a boot disc, or a slideshow's among other modes, as the very bytes
// its dump has: each option serves the pictures whose mode it applies to.
TEST_F(ConvertCommandTest, ModeSevenScreensGoOnDiscsAloneAndAmongOtherModes) {
  const std::string teletext = (dir_ / "m7.scr").string();
  const std::string graphics = (dir_ / "m2.scr").string();
  const std::string boot = (dir_ / "m7.ssd").string();
  // One mode 7 picture with a caption goes on a boot disc, and the dump is written too for
  // comparison.
  ASSERT_EQ(Run({input_, teletext, "--mode", "7", "--caption", "HI", "--disc", boot}), 0)
      << err_.str();
  // A mode 2 dump with the simple method, the same settings the slideshow's mode 2 picture gets
  // below.
  ASSERT_EQ(Run({input_, graphics, "--dither", "simple"}), 0) << err_.str();
  const std::vector<unsigned char> teletext_bytes = ReadBytes(teletext);
  const auto one = testing_support::ReadDfsCatalogue(ReadBytes(boot));
  ASSERT_TRUE(one);
  // A boot disc of one screen holds three files, and the first, SCREEN, has the dump's bytes.
  ASSERT_EQ(one->entries.size(), 3u);
  EXPECT_EQ(one->entries[0].name, "SCREEN");
  EXPECT_EQ(one->entries[0].load, 0x37C00u);
  EXPECT_EQ(one->entries[0].data, teletext_bytes);
  const auto boot_show = testing_support::ReadShowText(
      std::string(one->entries[1].data.begin(), one->entries[1].data.end()));
  ASSERT_TRUE(boot_show);
  // The show text's only picture loads $.SCREEN; all of its fields are compared as one value.
  EXPECT_EQ(boot_show->pictures.at(0), (testing_support::ShowPicture{
                                           "$.SCREEN", 1, "", 0, 10, 4, 0x7C00}));
  EXPECT_EQ(boot_show->set_ups.at(0).at(0), 0x4B);
  // A double-sided disc of one mode 7 picture has the same size as the two-sided slideshow later.
  ASSERT_EQ(Run({input_, "--mode", "7", "--disc", (dir_ / "m7.dsd").string()}), 0) << err_.str();
  EXPECT_EQ(ReadBytes(dir_ / "m7.dsd").size(), 409600u);

  // --mode 7 for the pictures without a mode of their own; --dither for the mode 2 one.
  const std::string show = (dir_ / "show.ssd").string();
  // Three pictures: the first with its own mode 2, the second taking --mode 7, and the third mode
  // 1 with its own palette. --caption serves only the mode 7 one, and --dither only the mode 2
  // one.
  ASSERT_EQ(Run({input_ + "@mode=2", input_, input_ + "@mode=1@palette=0,1,3,7", "--mode", "7",
                 "--caption", "HI", "--dither", "simple", "--disc", show}),
            0)
      << err_.str();
  const auto cat = testing_support::ReadDfsCatalogue(ReadBytes(show));
  ASSERT_TRUE(cat);
  // Three slides plus two other files make five catalogue entries, listed last slide first, so P01
  // is entries[2].
  ASSERT_EQ(cat->entries.size(), 5u);
  EXPECT_EQ(cat->entries[2].name, "P01");
  // P01 has the bytes of the standalone mode 2 dump, which shows --dither simple reached it.
  EXPECT_EQ(cat->entries[2].data, ReadBytes(graphics));
  EXPECT_EQ(cat->entries[1].name, "P02");
  EXPECT_EQ(cat->entries[1].load, 0x37C00u);
  // P02 is the teletext slide, the very bytes of the earlier mode 7 dump.
  EXPECT_EQ(cat->entries[1].data, teletext_bytes);
  // The mode 1 slide, P03, loads at a different address from the teletext one.
  EXPECT_EQ(cat->entries[0].load, 0x33000u);
  const auto text = testing_support::ReadShowText(
      std::string(cat->entries[3].data.begin(), cat->entries[3].data.end()));
  ASSERT_TRUE(text);
  ASSERT_EQ(text->pictures.size(), 3u);
  // The mode 7 picture has no palette in the show text, yet its set-up is present.
  EXPECT_EQ(text->pictures[1].palette, "");
  EXPECT_EQ(text->set_ups.at(text->pictures[1].set_up - 1).at(0), 0x4B);
}

// Without --mode, the catalogue file (or else the length) narrows the choice, and the
// converter names the modes to choose from; a dump of the wrong length writes nothing.
TEST_F(ConvertCommandTest, FromScreenNamesTheModesToChooseFromOrRefusesTheDump) {
  // Each case writes a dump of the given length filled with one repeated byte, plus an .inf with
  // the given text if there is one, then runs --from-screen with the given options.
  const struct {
    const char* label;
    std::size_t length;
    const char* inf;  // null for none
    std::vector<std::string> options;
    int status;
    std::string message;
  } cases[] = {
      {"modes 0-2 by catalogue", 20480, "$.SCREEN  003000 000000 005000", {}, 2,
       "zarbex-convert: DUMP.inf gives load address &3000 and length &5000, a screen of mode "
       "0, 1 or 2, which only the picture tells apart: use --mode 0, 1 or 2\n"},
      {"modes 4-8 by catalogue", 10240, "$.PIC FFFF5800 FFFF5800 2800", {}, 2,
       "zarbex-convert: DUMP.inf gives load address &5800 and length &2800, a screen of mode "
       "4, 5 or 8, which only the picture tells apart: use --mode 4, 5 or 8\n"},
      {"no catalogue: the length", 10240, nullptr, {}, 2,
       "zarbex-convert: the mode of DUMP is not known without DUMP.inf: use --mode 4, 5 or 8\n"},
      {"no catalogue, no screen's length", 999, nullptr, {}, 2,
       "zarbex-convert: the mode of DUMP is not known without DUMP.inf: use --mode 0, 1, 2, 4, "
       "5, 7 or 8\n"},
      {"unknown screen", 20480, "$.PIC 001900 000000 005000", {}, 2,
       "zarbex-convert: DUMP.inf gives load address &1900 and length &5000, which is no mode's "
       "screen: use --mode 0, 1, 2, 4, 5, 7 or 8\n"},
      {"not a catalogue line", 20480, "hello", {}, 2,
       "zarbex-convert: DUMP.inf is not a catalogue line (NAME LOAD EXEC LENGTH): use --mode "
       "0, 1, 2, 4, 5, 7 or 8\n"},
      {"wrong length for the mode", 10240, "$.PIC 005800 000000 002800", {"--mode", "2"}, 1,
       "zarbex-convert: Screen dump of the wrong length (10240) in LoadBBCScreen().\n"
       "zarbex-convert: A mode 2 screen is 20480 bytes.\n"},
      {"palette of the wrong size for the mode", 20480, nullptr,
       {"--mode", "0", "--palette", "red,green,blue"}, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path dump = dir_ / "DUMP";
    // WriteFileBytes replaces the dump for every case.
    testing_support::WriteFileBytes(dump.string(), std::string(c.length, '\x55'));
    // Any .inf left by an earlier case is removed before this case's own is written.
    fs::remove(dir_ / "DUMP.inf");
    if (c.inf != nullptr) testing_support::WriteFileBytes((dir_ / "DUMP.inf").string(), c.inf);
    const std::string output = (dir_ / "out.png").string();
    std::vector<std::string> arguments = {"--from-screen", dump.string(), output};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(arguments), c.status);
    std::string message = err_.str();
    // Every occurrence of the temporary folder's path and its slash is removed, so messages name
    // DUMP and DUMP.inf and can be compared with fixed text.
    for (std::size_t at; (at = message.find(dir_.string() + "/")) != std::string::npos;) {
      message.erase(at, dir_.string().size() + 1);
    }
    // An empty message means only the status is checked, as for the palette of the wrong size.
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
    // No case may leave out.png behind.
    EXPECT_FALSE(fs::exists(output));
  }
}

// Each picture is converted on its own, with its own automatic palette, and the disc shows them
// in the order given.
TEST_F(ConvertCommandTest, SeveralPicturesMakeOneSlideshowDisc) {
  std::vector<std::string> inputs;
  std::vector<std::unique_ptr<RasterImage>> pictures;
  for (int k = 0; k < 3; ++k) {
    // Three pictures of widths 90, 100 and 110, each with a different colour pattern, so their
    // automatic palettes differ.
    auto picture = CreateBlankImage(90 + 10 * k, 70);
    for (int y = 0; y < 70; ++y) {
      for (int x = 0; x < picture->width(); ++x) {
        picture->row(y)[x] = k == 0   ? MakeColour(3 * x, 0, 200)
                             : k == 1 ? MakeColour(250, 3 * y, 40)
                                      : MakeColour(x ^ y, 255 - y, 3 * x);
      }
    }
    inputs.push_back(testing_support::WritePngFile(dir_, "p" + std::to_string(k) + ".png",
                                                   *picture));
    pictures.push_back(std::move(picture));
  }
  const std::string disc = (dir_ / "Show.ssd").string();
  // Three pictures on one disc in mode 8, with automatic palette 1, 7 seconds a slide, printing
  // each palette.
  ASSERT_EQ(Run({inputs[0], inputs[1], inputs[2], "--disc", disc, "--mode", "8",
                 "--auto-palette", "1", "--slide-seconds", "7", "--print-palette"}),
            0)
      << err_.str();
  const auto cat = testing_support::ReadDfsCatalogue(ReadBytes(disc));
  ASSERT_TRUE(cat);
  // The disc title is Show in capitals.
  EXPECT_EQ(cat->title, "SHOW");
  // Three slides plus two other files; entries[3] holds the show text.
  ASSERT_EQ(cat->entries.size(), 5u);
  const auto show = testing_support::ReadShowText(
      std::string(cat->entries[3].data.begin(), cat->entries[3].data.end()));
  ASSERT_TRUE(show);
  ASSERT_EQ(show->pictures.size(), 3u);
  std::string palettes;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    PaletteTable palette = DefaultPaletteTable();
    // The palette is chosen on a 320 by 256 copy, while the remap uses mode 8's 80-wide copy; the
    // option's 1 again reaches AutoPalette as 0.
    AutoPalette(*ScaledCopy(*pictures[k], 320, 256, Smooth), 8, 0, palette);
    const auto remapped = RemapImage(*ScaledCopy(*pictures[k], 80, 256, Smooth), 8, 0, 50,
                                     palette);
    // The catalogue lists slides last first, so slide k is entries[2 - k].
    EXPECT_EQ(cat->entries[2 - k].name, SlideFileName(k));
    EXPECT_EQ(cat->entries[2 - k].data, *EncodeBBCScreen(*remapped, 8, palette));
    EXPECT_EQ(show->pictures[k].load_name, "$." + SlideFileName(k));
    EXPECT_EQ(show->pictures[k].palette,
              PaletteEntryDigits(*FindScreenMode(8), PhysicalColoursFor(palette, 8)));
    const PaletteTable::Row& row = palette.RowOf(8);
    // Mode 8's whole palette row is printed, one line per picture, in the order the pictures were
    // given.
    palettes += PaletteNames({row.begin(), row.end()}) + "\n";
  }
  // 7 seconds are stored as 700 centiseconds.
  EXPECT_EQ(show->centiseconds, 700);
  EXPECT_EQ(out_.str(), palettes);

  // Two names are a picture and its dump unless --slideshow says both are pictures; a disc
  // named .dsd has two sides.
  const std::string two = (dir_ / "two.DSD").string();
  // --slideshow makes two names two pictures, and the .DSD name in capitals still gives a
  // double-sided disc.
  ASSERT_EQ(Run({inputs[0], inputs[1], "--slideshow", "--disc", two}), 0) << err_.str();
  EXPECT_EQ(ReadBytes(two).size(), 409600u);
  const auto side0 = testing_support::ReadDfsCatalogue(testing_support::DsdSide(ReadBytes(two), 0));
  ASSERT_TRUE(side0);
  // Side 0 holds four files: two slides plus the two others.
  EXPECT_EQ(side0->entries.size(), 4u);
}

TEST_F(ConvertCommandTest, ASlideshowThatCannotBeMadeWritesNothing) {
  const std::string disc = (dir_ / "show.ssd").string();
  // The pictures are counted before any is loaded: these need not exist.
  std::vector<std::string> arguments(10, (dir_ / "nowhere.jpg").string());
  // Ten pictures in the default mode 2, of which nine fit on one side.
  arguments.insert(arguments.end(), {"--disc", disc});
  EXPECT_EQ(Run(arguments), 2);
  EXPECT_EQ(err_.str(),
            "zarbex-convert: 10 mode 2 pictures do not fit on one disc: 9 fit (all of them on a "
            "double-sided disc named .dsd)\nTry 'zarbex-convert --help'.\n");
  // Twenty copies of the real input in mode 5, of which nineteen fit.
  std::vector<std::string> twenty(20, input_);
  twenty.insert(twenty.end(), {"--mode=5", "--disc", disc});
  EXPECT_EQ(Run(twenty), 2);
  EXPECT_EQ(err_.str(),
            "zarbex-convert: 20 mode 5 pictures do not fit on one disc: 19 fit (all of them on a "
            "double-sided disc named .dsd)\nTry 'zarbex-convert --help'.\n");

  // A picture that cannot be loaded stops the slideshow before the disc is written.
  EXPECT_EQ(Run({input_, (dir_ / "missing.png").string(), input_, "--disc", disc}), 1);
  // The missing picture's load error names OpenPicture, and the disc is never created.
  EXPECT_NE(err_.str().find("missing.png) in OpenPicture()."), std::string::npos);
  EXPECT_FALSE(fs::exists(disc));
}

// Each picture may have its own mode and palette after its name; --mode and --palette serve
// the others, and each picture is counted against the disc by its own screen.
TEST_F(ConvertCommandTest, APictureMayHaveItsOwnModeAndPalette) {
  const std::string disc = (dir_ / "mixed.ssd").string();
  // Four pictures: mode 2 with its defaults; one taking --mode 4 and --palette white,black; mode 0
  // with blue,yellow; and mode 4 from --mode with its own red,green.
  ASSERT_EQ(Run({input_ + "@mode=2", input_, input_ + "@mode=0@palette=blue,yellow",
                 input_ + "@palette=red,green", "--mode", "4", "--palette", "white,black",
                 "--disc", disc, "--print-palette"}),
            0)
      << err_.str();
  // The printed palettes are mode 2's default eight colours, then each two-colour palette in
  // order.
  EXPECT_EQ(out_.str(),
            "black,red,green,yellow,blue,magenta,cyan,white\nwhite,black\nblue,yellow\n"
            "red,green\n");
  const auto cat = testing_support::ReadDfsCatalogue(ReadBytes(disc));
  ASSERT_TRUE(cat);
  // Four slides plus two other files; entries[4] holds the show text.
  ASSERT_EQ(cat->entries.size(), 6u);
  const auto show = testing_support::ReadShowText(
      std::string(cat->entries[4].data.begin(), cat->entries[4].data.end()));
  ASSERT_TRUE(show);
  const struct {
    int mode;
    std::vector<int> palette;
  } expected[] = {{2, {0, 1, 2, 3, 4, 5, 6, 7}}, {4, {7, 0}}, {0, {4, 3}}, {4, {1, 2}}};
  ASSERT_EQ(show->pictures.size(), 4u);
  // Pictures of the same mode share a set-up, so four pictures need only three.
  EXPECT_EQ(show->set_ups.size(), 3u);  // modes 2, 4 and 0
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const ScreenMode& mode = *FindScreenMode(expected[k].mode);
    // Slides are listed last first, so picture k is entries[3 - k].
    const testing_support::DfsEntry& file = cat->entries[3 - k];
    EXPECT_EQ(file.name, SlideFileName(k));
    EXPECT_EQ(file.length, mode.screen_length);
    // Each slide's load address is its mode's address with 0x30000 set.
    EXPECT_EQ(file.load, 0x30000 | mode.load_address);
    EXPECT_EQ(show->pictures[k].address, mode.load_address);
    EXPECT_EQ(show->pictures[k].palette, PaletteEntryDigits(mode, expected[k].palette));
    // The set-up's first byte is the mode's video_control where that is non-zero, and otherwise
    // the value the test lists for mode 0, mode 2 or the rest.
    EXPECT_EQ(show->set_ups[show->pictures[k].set_up - 1][0],
              mode.video_control != 0 ? mode.video_control
              : mode.number == 0      ? 0x9C
              : mode.number == 2      ? 0xF4
                                      : 0x88);
  }

  // One picture with settings of its own and a boot disc: its mode is the disc's.
  const std::string boot = (dir_ / "one.ssd").string();
  // One picture with @mode=1 and a disc makes a boot disc whose SCREEN uses that mode.
  ASSERT_EQ(Run({input_ + "@mode=1", "--disc", boot}), 0) << err_.str();
  const auto one = testing_support::ReadDfsCatalogue(ReadBytes(boot));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->entries[0].name, "SCREEN");
  EXPECT_EQ(one->entries[0].load, 0x33000u);
}

TEST_F(ConvertCommandTest, RefusesPictureSettingsThatDoNotFit) {
  const std::string disc = (dir_ / "show.ssd").string();
  const std::string out = (dir_ / "out.scr").string();
  const std::string nowhere = (dir_ / "nowhere.jpg").string();
  std::vector<std::string> mixed;
  // Fourteen pictures alternating @mode=1 and @mode=8, of which twelve fit.
  for (int k = 0; k < 14; ++k) mixed.push_back(nowhere + (k % 2 == 0 ? "@mode=1" : "@mode=8"));
  mixed.insert(mixed.end(), {"--disc", disc});
  // The catalogue's 31 files bound the four-sector teletext screens.
  std::vector<std::string> teletext = {nowhere + "@mode=8"};
  // One mode 8 and thirty mode 7 pictures. A slideshow adds two files to its slides, so 29 slides
  // fill the 31 catalogue entries.
  for (int k = 0; k < 30; ++k) teletext.push_back(nowhere + "@mode=7");
  teletext.insert(teletext.end(), {"--disc", disc});
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{input_ + "@mode=3", input_, "--slideshow", "--disc", disc},
       "'" + input_ + "@mode=3': mode must be 0, 1, 2, 4, 5, 7 or 8, not '3'"},
      {{input_ + "@colours=2", input_, input_, "--disc", disc},
       "'" + input_ + "@colours=2': unknown picture setting 'colours': mode or palette"},
      {{input_ + "@mode=1@palette=red,blue", input_, input_, "--disc", disc},
       "'" + input_ + "@mode=1@palette=red,blue': mode 1 needs 4 palette colours, not 2"},
      {{input_ + "@palette=red,blue", input_, input_, "--mode", "5", "--disc", disc},
       "'" + input_ + "@palette=red,blue': mode 5 needs 4 palette colours, not 2"},
      {{input_ + "@palette=red,blue@mode=4", input_, "--slideshow", "--auto-palette", "1",
        "--mode", "4", "--disc", disc},
       "'" + input_ + "@palette=red,blue@mode=4': a palette of its own and --auto-palette "
                      "cannot be used together"},
      {{input_ + "@palette=red,blue@mode=4", input_, "--slideshow", "--best", "--disc", disc},
       "--best chooses what the palette of '" + input_ +
           "@palette=red,blue@mode=4' would: they cannot be used together"},
      {{input_, input_ + "@mode=4", input_, "--border", "3", "--disc", disc},
       "--border must be a slot of mode 4's palette, 0 to 1, not 3"},
      {{"@mode=1", input_, input_, "--disc", disc}, "'@mode=1' has picture settings but no file name"},
      {{input_, out + "@mode=1", "--disc", disc},
       "'" + out + "@mode=1' has picture settings, but it is the output: two pictures need "
                   "--slideshow"},
      {{input_ + "@mode=7@palette=red,blue", input_, "--slideshow", "--disc", disc},
       "'" + input_ + "@mode=7@palette=red,blue': a palette does not apply to mode 7, whose "
                      "codes set its colours"},
      {{input_, input_ + "@mode=7", "--best", "--slideshow", "--disc", disc},
       "--best does not apply to '" + input_ + "@mode=7', a mode 7 picture, whose search "
                                                "chooses its codes and colours"},
      {{input_, input_ + "@mode=7", "--print-palette", "--slideshow", "--disc", disc},
       "--print-palette does not apply to '" + input_ + "@mode=7', a mode 7 picture, whose "
                                                         "search chooses its codes and colours"},
      {{input_ + "@mode=7", out, "--dither", "simple"},
       "--dither does not apply to mode 7, whose search chooses its codes and colours"},
      {{input_, input_ + "@mode=1", "--caption", "HI", "--slideshow", "--disc", disc},
       "--caption applies to mode 7 only"},
      {mixed, "14 pictures of modes 1 and 8 do not fit on one disc: 12 fit (all of them on a "
              "double-sided disc named .dsd)"},
      {teletext, "31 pictures of modes 7 and 8 do not fit on one disc: 29 fit (all of them on "
                 "a double-sided disc named .dsd)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Every refusal is a usage error whose text is the reason, then the help pointer.
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_EQ(err_.str(), "zarbex-convert: " + c.error + "\nTry 'zarbex-convert --help'.\n");
  }
  // Neither the disc nor the dump may exist after any refusal.
  EXPECT_FALSE(fs::exists(disc));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ConvertCommandTest, DoubleDashEndsOptionsAndHelpWorks) {
  // ParseConvertOptions is called directly. After '--', '-in.png' is taken as INPUT and '--out' as
  // OUTPUT, while --mode 8 before it still applies.
  const ParsedOptions parsed = ParseConvertOptions({"--mode", "8", "--", "-in.png", "--out"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.inputs, std::vector<std::string>{"-in.png"});
  EXPECT_EQ(parsed.options.output, "--out");
  EXPECT_EQ(parsed.options.settings.mode, 8);
  // --help exits with 0 and prints the usage line and the --disc option.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: zarbex-convert INPUT [OUTPUT] [options]"),
            std::string::npos);
  EXPECT_NE(out_.str().find("--disc FILE.ssd"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), 0);
  // --version prints the program name and the ZARBEX_VERSION string, nothing more.
  EXPECT_EQ(out_.str(), "zarbex-convert " ZARBEX_VERSION "\n");
}

// The usage must name every picture format as FormatNamesPhrase gives them, and no line may be
// wider than 80 characters.
TEST(ConvertUsageTest, NamesEveryFormatInLinesThatFitATerminal) {
  const std::string usage = ConvertUsage();
  std::string running = usage;  // the lines as one, for a phrase broken over two
  // Newlines become spaces so a phrase wrapped across two lines is still found.
  std::replace(running.begin(), running.end(), '\n', ' ');
  EXPECT_NE(running.find("Converts a picture (" + FormatNamesPhrase() + ") into a BBC"),
            std::string::npos)
      << usage;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// The help of every option starts in one column, long options standing on a line of their
// own; no line is wider than 80 columns; and the examples read a default dump back with its mode.
TEST_F(ConvertCommandTest, HelpKeepsOneColumnAndEndsWithExamples) {
  ASSERT_EQ(Run({"--help"}), 0);
  const std::string help = out_.str();
  // The option section runs from the first line that starts with two spaces and '--' to the blank
  // line before 'Examples:'.
  const std::size_t options = help.find("\n  --");
  const std::size_t examples = help.find("\n\nExamples:\n");
  ASSERT_NE(options, std::string::npos);
  ASSERT_NE(examples, std::string::npos);
  // The substring starts after the newline before the first option and ends with the newline at
  // 'examples', so getline yields whole lines.
  std::istringstream lines(help.substr(options + 1, examples - options));
  // Help text starts at column 22: '  --palette LIST' is 16 characters, and six spaces bring its
  // help to 22.
  const std::string column(22, ' ');
  bool help_due = false;  // an option stood alone: its help starts on the next line
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
    // A line starting with two spaces and a dash is an option. If no second two-space gap follows,
    // the option stands alone.
    if (line.rfind("  -", 0) == 0) {
      // An option standing alone must be followed by its help, not by another option.
      EXPECT_FALSE(help_due);
      help_due = line.find("  ", 2) == std::string::npos;
      if (!help_due) {
        // Otherwise the help on the same line must begin exactly at column 22.
        EXPECT_EQ(line.find_first_not_of(' ', line.find("  ", 2)), column.size());
      }
    } else {
      // Lines that are not options continue help text and must also start at column 22.
      EXPECT_EQ(line.find_first_not_of(' '), column.size());
      help_due = false;
    }
  }
  // --colour-match NAME stands alone, so its help starts on the next line at column 22.
  EXPECT_NE(help.find("--colour-match NAME\n" + column + "classic"), std::string::npos);
  EXPECT_NE(help.find("--palette LIST      one colour for each of the mode's 2, 4 or 8"),
            std::string::npos);
  // The examples read a dump named BABOON back with --mode 2.
  EXPECT_NE(help.find("\n  zarbex-convert --from-screen BABOON back.png --mode 2\n"),
            std::string::npos);
}

}  // namespace
}  // namespace zarbex
