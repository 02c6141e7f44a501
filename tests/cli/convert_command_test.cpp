#include "cli/convert_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/convert_options.h"
#include "convert/auto_palette.h"
#include "convert/boot_disc.h"
#include "convert/dfs_reader.h"
#include "convert/dither_kernels.h"
#include "convert/quality_score.h"
#include "convert/remap_image.h"
#include "convert/screen_encoder.h"
#include "imaging/decoder_registry.h"
#include "imaging/load_picture.h"
#include "imaging/png_writer.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zarbex_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    picture_ = CreateBlankImage(123, 77);
    for (int y = 0; y < 77; ++y) {
      for (int x = 0; x < 123; ++x) picture_->row(y)[x] = MakeColour(2 * x, 3 * y, (x ^ y) * 2 & 255);
    }
    const auto png = EncodePng(*picture_);
    input_ = (dir_ / "in.png").string();
    std::ofstream(input_, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    return RunConvert(arguments, out_, err_);
  }

  fs::path dir_;
  std::string input_;
  std::unique_ptr<RasterImage> picture_;
  std::ostringstream out_, err_;
};

TEST_F(ConvertCommandTest, EveryModeWritesTheEncodersBytes) {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  for (const ScreenMode& mode : ModeTable) {
    const std::string output = (dir_ / ("m" + std::to_string(mode.number) + ".scr")).string();
    ASSERT_EQ(Run({input_, output, "--mode", std::to_string(mode.number), "--dither",
                   "floyd-steinberg", "--strength=75"}),
              0)
        << err_.str();
    const auto remapped =
        RemapImage(*ScaledCopy(*picture_, mode.width, 256, Smooth), mode.number, 5, 75, palette);
    EXPECT_EQ(ReadBytes(output), *EncodeBBCScreen(*remapped, mode.number, palette)) << mode.number;
    const auto inf = ReadBytes(output + ".inf");
    EXPECT_EQ(std::string(inf.begin(), inf.end()), CatalogueLine(output, mode.number));
  }
}

TEST_F(ConvertCommandTest, PaletteRawScalingPreviewAndPrint) {
  const std::string output = (dir_ / "out.bin").string();
  const std::string preview = (dir_ / "preview.png").string();
  ASSERT_EQ(Run({"--raw-scaling", input_, "--mode=1", "--palette", "blue,7,red,cyan", output,
                 "--preview", preview, "--print-palette"}),
            0)
      << err_.str();
  EXPECT_EQ(out_.str(), "blue,white,red,cyan\n");
  PaletteTable palette;
  palette.Set(1, 0, FixedColours[4]);
  palette.Set(1, 1, FixedColours[7]);
  palette.Set(1, 2, FixedColours[1]);
  palette.Set(1, 3, FixedColours[6]);
  const auto remapped = RemapImage(*ScaledCopy(*picture_, 320, 256, Raw), 1, 0, 50, palette);
  EXPECT_EQ(ReadBytes(output), *EncodeBBCScreen(*remapped, 1, palette));
  const auto shown = LoadPicture(preview);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width(), 320);
  EXPECT_EQ(shown->row(5)[9], remapped->row(5)[9]);
}

TEST_F(ConvertCommandTest, AutoPaletteMatchesTheButton) {
  const std::string output = (dir_ / "auto.scr").string();
  ASSERT_EQ(Run({input_, output, "--mode", "5", "--auto-palette", "2", "--print-palette"}), 0);
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  AutoPalette(*ScaledCopy(*picture_, 320, 256, Smooth), 5, 1, palette);
  const PaletteTable::Row& row = palette.RowOf(5);
  EXPECT_EQ(out_.str(), PaletteNames({row.begin(), row.begin() + 4}) + "\n");
}

TEST_F(ConvertCommandTest, ScoreIsPrintedAfterThePalette) {
  const std::string output = (dir_ / "scored.scr").string();
  ASSERT_EQ(Run({input_, output, "--mode", "2", "--dither", "floyd-steinberg", "--score",
                 "--print-palette"}),
            0)
      << err_.str();
  const auto remapped = RemapImage(*ScaledCopy(*picture_, 160, 256, Smooth), 2,
                                   kDitherFloydSteinberg, 50, DefaultPaletteTable());
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.3f", QualityScore(*picture_, *remapped));
  EXPECT_EQ(out_.str(), "black,red,green,yellow,blue,magenta,cyan,white\nscore: " +
                            std::string(expected) + "\n");
}

TEST_F(ConvertCommandTest, UsageErrorsWriteNothing) {
  const std::string output = (dir_ / "never.scr").string();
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
      {input_, output, "--auto-palette", "1", "--palette", "0,1,2,3,4,5,6,7"},
      {input_, output, "--preview", output},
      {input_, output, "--preview=" + output + ".inf"},
      {input_, "--disc", output + ".ssd", "--preview", output + ".ssd"},
      {input_, output, "--raw-scaling=yes"},
      {input_, output, "--score=1"},
      {input_, output, "--frobnicate"},
      {input_, "--mode", "1"},
      {"--disc", output},
      {input_, output, "--disc"},
      {input_, "--disc="},
      {input_, output, "--disc", output},
      {input_, ""},
  };
  for (const auto& arguments : cases) {
    EXPECT_EQ(Run(arguments), 2) << arguments.back();
    const std::string message = err_.str();
    // One line saying what is wrong, one pointing to the help.
    EXPECT_NE(message.find("\nTry 'zarbex-convert --help'.\n"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 2) << message;
  }
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(ConvertCommandTest, FailuresExitWithOne) {
  const std::string output = (dir_ / "x.scr").string();
  EXPECT_EQ(Run({(dir_ / "missing.jpg").string(), output}), 1);
  EXPECT_NE(err_.str().find("in OpenPicture()."), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(output));
  fs::create_directories(dir_ / "folder.scr");
  EXPECT_EQ(Run({input_, (dir_ / "folder.scr").string()}), 1);
  EXPECT_NE(err_.str().find("WriteBBCScreen()"), std::string::npos) << err_.str();
}

TEST_F(ConvertCommandTest, DiscAloneOrBesideTheDump) {
  PaletteTable palette;
  for (int mode = 0; mode <= 8; ++mode) ResetPalette(palette, mode);
  palette.Set(5, 1, FixedColours[6]);
  palette.Set(5, 2, FixedColours[6]);
  const auto remapped =
      RemapImage(*ScaledCopy(*picture_, 160, 256, Smooth), 5, kDitherSimple, 50, palette);
  const std::vector<unsigned char> dump = *EncodeBBCScreen(*remapped, 5, palette);

  const std::string alone = (dir_ / "Sunset over the bay.ssd").string();
  ASSERT_EQ(Run({input_, "--disc", alone, "--mode=5", "--dither=simple",
                 "--palette=black,cyan,cyan,white"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadBytes(alone), *MakeBootDisc({5, dump, {0, 6, 6, 7}, "SUNSET OVER "}));
  const auto cat = testing_support::ReadDfsCatalogue(ReadBytes(alone));
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->title, "SUNSET OVER ");
  EXPECT_EQ(cat->entries[0].data, dump);
  // Nothing but the disc: no dump, no catalogue file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

  const std::string output = (dir_ / "both.scr").string();
  const std::string disc = (dir_ / "both.ssd").string();
  ASSERT_EQ(Run({input_, output, "--disc=" + disc, "--mode=5", "--dither=simple",
                 "--palette=black,cyan,cyan,white"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadBytes(output), dump);
  EXPECT_TRUE(fs::exists(output + ".inf"));
  const auto both = testing_support::ReadDfsCatalogue(ReadBytes(disc));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->title, "BOTH");
  EXPECT_EQ(both->entries[0].name, "SCREEN");
  EXPECT_EQ(both->entries[0].data, ReadBytes(output));
}

TEST_F(ConvertCommandTest, ADiscThatCannotBeWrittenExitsWithOne) {
  const std::string output = (dir_ / "ok.scr").string();
  fs::create_directories(dir_ / "folder.ssd");
  EXPECT_EQ(Run({input_, output, "--disc", (dir_ / "folder.ssd").string()}), 1);
  EXPECT_NE(err_.str().find("zarbex-convert: "), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("in WriteBootDisc()."), std::string::npos) << err_.str();
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.ssd"));
  const std::string nowhere = (dir_ / "missing" / "x.ssd").string();
  EXPECT_EQ(Run({input_, "--disc", nowhere}), 1);
  EXPECT_EQ(err_.str(), "zarbex-convert: Unable to create file (" + nowhere +
                            ") in WriteBootDisc().\n");
}

TEST_F(ConvertCommandTest, DoubleDashEndsOptionsAndHelpWorks) {
  const ParsedOptions parsed = ParseConvertOptions({"--mode", "8", "--", "-in.png", "--out"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.input, "-in.png");
  EXPECT_EQ(parsed.options.output, "--out");
  EXPECT_EQ(parsed.options.settings.mode, 8);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: zarbex-convert INPUT [OUTPUT] [options]"),
            std::string::npos);
  EXPECT_NE(out_.str().find("--disc FILE.ssd"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_.str(), "zarbex-convert " ZARBEX_VERSION "\n");
}

}  // namespace
}  // namespace zarbex
