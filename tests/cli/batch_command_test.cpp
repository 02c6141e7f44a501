// zarbex-convert --out-dir: many pictures into one folder, each as a single run would make it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/convert_command.h"
#include "convert/conversion/batch_conversion.h"
#include "imaging/decoder_registry.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes so outputs can be compared byte for byte. A file that cannot be
// opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a deterministic picture whose red and green channels shift with the seed, so pictures of
// the same size still convert to different outputs. Each channel is masked into the range 0 to
// 255.
std::unique_ptr<RasterImage> Pattern(int width, int height, int seed) {
  auto image = CreateBlankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->row(y)[x] = MakeColour((x * 5 + seed * 40) & 255, (y * 3 + seed) & 255, (x ^ y) & 255);
    }
  }
  return image;
}

struct NamingCase {
  std::vector<std::string> inputs;
  BatchOutputs outputs;
  std::vector<std::string> names;
};

TEST(NameBatchPicturesTest, NamesFromThePictureAndSuffixesForCollisions) {
  // Each name is the file name without its last extension. A collision, compared without regard to
  // case, takes the next free suffix in input order, which is why "PHOTO" becomes "PHOTO-3".
  // Because "title-2.bmp" already holds "title-2", "title.png" moves on to "-3". Whether
  // "photo.png.gif" collides depends on the BatchOutputs given.
  const NamingCase cases[] = {
      {{"a/photo.jpg", "b/photo.png", "c/PHOTO.tif"}, {}, {"photo", "photo-2", "PHOTO-3"}},
      {{"x/archive.tar.gz", "noext", "dir/.hidden"}, {}, {"archive.tar", "noext", ".hidden"}},
      // A dump named like another picture's catalogue file or preview would replace it.
      {{"photo.jpg", "photo.inf.png"}, {}, {"photo", "photo.inf-2"}},
      {{"photo.jpg", "photo.png.gif"}, {false, true}, {"photo", "photo.png-2"}},
      {{"photo.jpg", "photo.png.gif"}, {}, {"photo", "photo.png"}},
      {{"title.bmp", "title-2.bmp", "title.png"}, {}, {"title", "title-2", "title-3"}},
  };
  for (const NamingCase& c : cases) {
    std::vector<std::string> names;
    for (const BatchPicture& picture : NameBatchPictures(c.inputs, c.outputs)) {
      names.push_back(picture.name);
    }
    // The names come back in input order, one for each input.
    EXPECT_EQ(names, c.names) << c.inputs.front();
  }
}

class BatchCommandTest : public ::testing::Test {
 protected:
  // Creates two top-level pictures, a third one in "inner" that only --recursive reaches, and a
  // text file that a folder scan must skip rather than count as a failure.
  void SetUp() override {
    RegisterPictureDecoders();
    fs::create_directories(in_ / "inner");
    testing_support::WritePngFile(in_, "one.png", *Pattern(90, 60, 1));
    testing_support::WritePngFile(in_, "two.png", *Pattern(60, 90, 2));
    testing_support::WritePngFile(in_ / "inner", "three.png", *Pattern(50, 50, 3));
    std::ofstream(in_ / "notes.txt") << "not a picture, and not named as one";
  }

  // Clears both streams first, so each check sees only this run's output. Returns RunConvert's
  // exit code.
  int Run(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    return RunConvert(arguments, out_, err_);
  }

  // The names are sorted so the result does not depend on the order of directory iteration.
  std::vector<std::string> Listed(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir temp_;
  // These paths are built from temp_, so temp_ must stay declared before them for member
  // initialisation to work.
  const fs::path in_ = temp_.path() / "in";
  const fs::path out_dir_ = temp_.path() / "out";
  std::ostringstream out_, err_;
};

// Each picture's files are byte for byte those of converting it alone, for one worker or two.
TEST_F(BatchCommandTest, EachPictureAsASingleRunMakesItWhateverTheWorkers) {
  const std::vector<std::string> options = {"--mode", "1", "--dither", "floyd-steinberg"};
  std::map<std::string, std::string> single;
  for (const std::string name : {"one", "two"}) {
    // The single run writes the dump, the preview, and the disc image next to one another under
    // the picture's name.
    std::vector<std::string> arguments = {(in_ / (name + ".png")).string(),
                                          (temp_.path() / name).string(), "--preview",
                                          (temp_.path() / (name + ".png")).string(), "--disc",
                                          (temp_.path() / (name + ".ssd")).string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    // The empty extension is the dump itself, and ".inf" is the catalogue file written beside it.
    for (const std::string extension : {"", ".inf", ".png", ".ssd"}) {
      single[name + extension] = ReadText(temp_.path() / (name + extension));
    }
  }
  // The folder is removed before each worker count, so files left by the first pass cannot satisfy
  // the second or trigger a collision.
  for (const std::string jobs : {"1", "2"}) {
    fs::remove_all(out_dir_);
    std::vector<std::string> arguments = {"--out-dir", out_dir_.string(), in_.string(),
                                          "--jobs", jobs, "--preview", "--disc"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    // The text file in the folder counts neither as converted nor as failed.
    EXPECT_EQ(err_.str(), "zarbex-convert: converted 2, failed 0\n");
    EXPECT_EQ(Listed(out_dir_), (std::vector<std::string>{"one", "one.inf", "one.png", "one.ssd",
                                                          "two", "two.inf", "two.png",
                                                          "two.ssd"}));
    for (const auto& [name, bytes] : single) {
      EXPECT_EQ(ReadText(out_dir_ / name), bytes) << name << " with --jobs " << jobs;
    }
  }
}

// The viewing distance is one of the settings every picture of a batch is converted with: mode
// 7's search sees through it.
TEST_F(BatchCommandTest, EachPictureIsSeenFromTheViewingDistanceGiven) {
  const std::string picture = (in_ / "one.png").string();
  const auto single = [&](const std::string& distance) {
    const fs::path output = temp_.path() / ("one-" + distance);
    EXPECT_EQ(Run({picture, output.string(), "--mode", "7", "--viewing-distance", distance}), 0)
        << err_.str();
    return ReadText(output);
  };
  const std::string far = single("12");
  // The two distances must give different mode 7 dumps, or the batch check below could pass even
  // if the distance were ignored.
  EXPECT_NE(far, single("3.5"));
  ASSERT_EQ(Run({"--out-dir", out_dir_.string(), picture, "--mode", "7", "--viewing-distance",
                 "12"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadText(out_dir_ / "one"), far);
}

// A picture that fails is reported and the others go on; the run says what failed and exits 1.
TEST_F(BatchCommandTest, GoesOnPastABadPictureAndSaysWhatFailed) {
  // A file holding only a GIF header, so decoding it fails.
  std::ofstream(in_ / "inner" / "broken.gif") << "GIF89a";
  // --recursive brings in "inner", and --score writes a report for each picture to standard
  // output. One failure makes the exit code 1.
  ASSERT_EQ(Run({"--out-dir", out_dir_.string(), in_.string(), "--recursive", "--score"}), 1);
  // The broken picture leaves no files, while the other three still get their dump and catalogue
  // file.
  EXPECT_EQ(Listed(out_dir_), (std::vector<std::string>{"one", "one.inf", "three", "three.inf",
                                                        "two", "two.inf"}));
  const std::string errors = err_.str();
  EXPECT_NE(errors.find("broken.gif: Unable to load the picture file"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("zarbex-convert: converted 3, failed 1: " +
                        (in_ / "inner" / "broken.gif").string() + " ("),
            std::string::npos)
      << errors;
  // The reports come in the pictures' order, each under its name.
  const std::string reports = out_.str();
  const auto at = [&](const std::string& name) { return reports.find(name + ":\nscore: "); };
  // The top-level pictures come first, then those in the inner folder, whatever order the workers
  // finish in.
  EXPECT_LT(at((in_ / "one.png").string()), at((in_ / "two.png").string()));
  EXPECT_LT(at((in_ / "two.png").string()), at((in_ / "inner" / "three.png").string()));
  EXPECT_NE(at((in_ / "inner" / "three.png").string()), std::string::npos);
}

// The single run's rules hold for each file: a batch never writes over a picture it reads, nor
// over any picture unless forced.
TEST_F(BatchCommandTest, NeverReplacesAPictureUnlessForced) {
  // Converted into its own folder, "scan" would be its own dump.
  testing_support::WritePngFile(in_, "scan", *Pattern(40, 30, 4));
  const std::string before = ReadText(in_ / "scan");
  // With the output folder being the input folder, "scan" would be written over itself, so that
  // picture is refused. "one.png" is still converted, but the run exits 1.
  EXPECT_EQ(Run({"--out-dir", in_.string(), (in_ / "scan").string(), (in_ / "one.png").string()}),
            1);
  EXPECT_EQ(ReadText(in_ / "scan"), before);
  EXPECT_NE(err_.str().find("is the same file as INPUT"), std::string::npos) << err_.str();
  EXPECT_TRUE(fs::exists(in_ / "one"));
  // A picture already where a dump would go is kept, unless --force.
  fs::create_directories(out_dir_);
  testing_support::WritePngFile(out_dir_, "two", *Pattern(10, 10, 5));
  const std::string kept = ReadText(out_dir_ / "two");
  EXPECT_EQ(Run({"--out-dir", out_dir_.string(), (in_ / "two.png").string()}), 1);
  EXPECT_EQ(ReadText(out_dir_ / "two"), kept);
  // With --force the existing file is replaced by a real dump of 20480 bytes.
  EXPECT_EQ(Run({"--out-dir", out_dir_.string(), (in_ / "two.png").string(), "--force"}), 0);
  EXPECT_EQ(ReadText(out_dir_ / "two").size(), 20480u);
}

TEST_F(BatchCommandTest, RefusesWhatABatchCannotDo) {
  // Each of these is refused before any work is done: exit code 2, the message, and a pointer to
  // --help.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--out-dir", "o", "a.png", "--slideshow"}, "--out-dir cannot be used with --slideshow"},
      {{"--out-dir", "o", "--from-screen", "d"}, "--out-dir cannot be used with --from-screen"},
      {{"--out-dir", "o"}, "--out-dir needs at least one picture or folder"},
      {{"--out-dir", "o", "a.png", "--disc=x.ssd"},
       "with --out-dir, --disc takes no file name: each picture's is NAME.ssd in the folder"},
      {{"a.png", "b", "--recursive"}, "--recursive needs --out-dir"},
      {{"--out-dir", "o", "a.png", "--jobs", "0"}, "--jobs must be a number from 1 to 64, not '0'"},
  };
  for (const auto& [arguments, error] : cases) {
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_EQ(err_.str(), "zarbex-convert: " + error + "\nTry 'zarbex-convert --help'.\n");
  }
  // No refused run creates the relative folder "o".
  EXPECT_FALSE(fs::exists("o"));
  // Nothing found is a failure, said so.
  EXPECT_EQ(Run({"--out-dir", out_dir_.string(), (temp_.path() / "empty").string()}), 1);
}

// Stopped, a batch writes no more files: a picture not yet committed leaves nothing.
TEST_F(BatchCommandTest, AStoppedBatchWritesNothingMore) {
  BatchRequest request;
  request.folder = out_dir_.string();
  fs::create_directories(out_dir_);
  BatchConversion batch(request, NameBatchPictures({(in_ / "one.png").string(),
                                                    (in_ / "two.png").string()}, {}));
  batch.Stop();
  // Stop is called before Run, so every picture ends as kNotDone and nothing is written.
  const std::vector<BatchResult> results = batch.Run({}, {});
  ASSERT_EQ(results.size(), 2u);
  for (const BatchResult& result : results) {
    EXPECT_EQ(result.outcome, BatchResult::Outcome::kNotDone);
  }
  EXPECT_TRUE(Listed(out_dir_).empty());
}

#if defined(__unix__)
// Interrupted, the program leaves each picture it finished whole and no temporary behind.
TEST_F(BatchCommandTest, AnInterruptedBatchLeavesWholePicturesOnly) {
  // Enough large pictures with the optimised dither and two workers that the batch is likely still
  // running when it is interrupted.
  fs::create_directories(in_ / "many");
  for (int k = 0; k < 24; ++k) {
    testing_support::WritePngFile(in_ / "many", "p" + std::to_string(k) + ".png",
                                  *Pattern(400, 300, k));
  }
  // The child replaces itself with the program. If exec fails, it exits with 127, which the status
  // check then counts as a failure.
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(ZARBEX_CONVERT_PROGRAM, ZARBEX_CONVERT_PROGRAM, "--out-dir", out_dir_.c_str(),
            (in_ / "many").c_str(), "--jobs", "2", "--disc", "--dither", "optimised",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once the first picture is saved; a batch that ends first is no less a check.
  for (int wait = 0; wait < 400 && (!fs::exists(out_dir_) || fs::is_empty(out_dir_)); ++wait) {
    ::usleep(50'000);
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The program either died from the SIGTERM or finished normally with code 0 before the signal
  // arrived.
  EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGTERM : WEXITSTATUS(status) == 0);
  int dumps = 0;
  for (const std::string& name : Listed(out_dir_)) {
    // A leading dot marks a temporary file, and none may survive the interruption.
    EXPECT_NE(name[0], '.') << "a temporary was left: " << name;
    // Only names without a dot are dumps. Their ".inf" and ".ssd" companions are checked through
    // them.
    if (name.find('.') != std::string::npos) continue;
    ++dumps;
    EXPECT_EQ(fs::file_size(out_dir_ / name), 20480u);
    EXPECT_EQ(ReadText(out_dir_ / (name + ".inf")).size(), 30u) << name;
    EXPECT_EQ(fs::file_size(out_dir_ / (name + ".ssd")), 204800u) << name;
  }
  // Each finished picture has exactly three files, so no picture is left half written.
  EXPECT_EQ(Listed(out_dir_).size(), 3u * dumps);
}
#endif

}  // namespace
}  // namespace zarbex
