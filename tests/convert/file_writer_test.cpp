/*
 * Exercises FileWriter and WriteFileReplacing against real files in a TempDir. Open is followed by
 * any number of Write calls, then Commit, Discard or destruction. Until Commit, the bytes go to a
 * second file beside the target and the target keeps its old contents. After Commit, or after an
 * abandoned writer, only the target remains in the directory. The tests also check that the
 * target's permission bits survive replacement, and that paths which cannot be created are refused
 * with an "Unable to create file (path)" message.
 */
#include "convert/file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zarbex {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Byte i is (i * 7 + i / 251) & 0xFF. The i / 251 term shifts the sequence every 251 bytes, so the
// bytes do not repeat every 256 and a misplaced piece shows up as a mismatch. For example, i = 251
// gives (1757 + 1) & 0xFF = 222.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Pieces of awkward sizes cross the buffer's edge at every offset a few times over.
TEST(FileWriterTest, PiecesAddUpAcrossBufferBoundaries) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  // Three whole buffers plus 123 bytes, so the last flush is a partial buffer.
  const std::string expected = Pattern(3 * FileWriter::kBufferSize + 123);
  FileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, &error)) << error;
  std::size_t at = 0;
  // Piece sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 1643, ..., with the step piece * 3 % 4099
  // + 1 keeping each piece at most 4099 bytes. std::min trims the final piece to what is left.
  for (std::size_t piece = 1; at < expected.size(); piece = piece * 3 % 4099 + 1) {
    const std::size_t take = std::min(piece, expected.size() - at);
    writer.Write(std::string_view(expected).substr(at, take));
    at += take;
  }
  ASSERT_TRUE(writer.Commit(&error)) << error;
  EXPECT_EQ(ReadFileBytes(path), expected);
  // The file written beside the target during writing is gone once Commit succeeds.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"out.bin"});
}

TEST(FileWriterTest, TargetChangesOnlyAtCommit) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, "earlier");
  FileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, &error));
  writer.Write(Pattern(10000));
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  // An uncommitted write leaves exactly two names in the directory.
  EXPECT_EQ(dir.Names().size(), 2u);  // the target and the file beside it
  ASSERT_TRUE(writer.Commit(&error));
  EXPECT_EQ(ReadFileBytes(path), Pattern(10000));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"out.bin"});
}

TEST(FileWriterTest, AbandonedFileLeavesNothingBehind) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, "earlier");
  {
    FileWriter writer;
    // A null error pointer is accepted. This writer leaves scope without Commit, which must remove
    // its side file and leave the target untouched.
    ASSERT_TRUE(writer.Open(path, nullptr));
    writer.Write(Pattern(5000));
  }
  FileWriter writer;
  ASSERT_TRUE(writer.Open(path, nullptr));
  writer.Write(Pattern(5000));
  writer.Discard();
  std::string error;
  // Commit after Discard fails and reports a write error rather than a create error.
  EXPECT_FALSE(writer.Commit(&error));
  EXPECT_EQ(error, "Unable to write file (" + path + ")");
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"out.bin"});
}

TEST(FileWriterTest, EmptyFileAndKeptPermissions) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, "earlier");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, mode);
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(path, {}, &error)) << error;
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(FileWriterTest, RefusesWhatIsNotAWritableFile) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  WriteFileBytes(dir.File("locked"), "kept");
  fs::permissions(dir.path() / "locked", fs::perms::owner_read);
  const std::string bytes = "new";
  const std::span<const unsigned char> span(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            bytes.size());
  // Four paths are tried: a directory, a read-only file, a path inside a folder that does not
  // exist, and the empty string. Each must fail with the same create message and leave no stray
  // file.
  for (const std::string& path :
       {dir.File("folder"), dir.File("locked"), dir.File("none/x"), std::string()}) {
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(path, span, &error)) << path;
    EXPECT_EQ(error, "Unable to create file (" + path + ")");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("locked")), "kept");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"folder", "locked"}));
}

}  // namespace
}  // namespace zarbex
