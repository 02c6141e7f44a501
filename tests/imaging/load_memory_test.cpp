// Loads that must stay within memory: a file padded far beyond its picture is never read whole,
// a TIFF strip far larger than a band is never decoded whole for a reduced load, and a picture
// whose decoding library needs most of the memory a load may take is kept reduced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "imaging/load_picture.h"
#include "support/child_process.h"
#include "support/crafted_files.h"
#include "support/temp_dir.h"

namespace zarbex {
namespace {

using testing_support::AppendLittle;
using testing_support::Bytes;

// The address space the process has mapped now, in bytes.
std::size_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Whether `body` succeeds in a child process that may map only `extra` bytes more than it has
// when it starts: an allocation beyond that fails as it would on a machine out of memory.
bool SucceedsWithin(std::size_t extra, const std::function<bool()>& body) {
  const int status = testing_support::RunInChild([&] {
    const rlimit limit{MappedBytes() + extra, MappedBytes() + extra};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    return body() ? 0 : 1;
  });
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr std::size_t kMegabyte = 1 << 20;

void WriteFile(const std::string& path, const Bytes& contents) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(contents.data()),
             static_cast<std::streamsize>(contents.size()));
}

// A 32-bit picture of width x height pixels, every pixel the same, as a bitmap (bottom row
// first) or an uncompressed Targa file (top row first).
Bytes Bitmap32(int width, int height) {
  Bytes file = {'B', 'M'};
  AppendLittle(file, 0, 4);
  AppendLittle(file, 0, 4);
  AppendLittle(file, 54, 4);
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
    AppendLittle(file, v, 4);
  }
  AppendLittle(file, 1, 2);
  AppendLittle(file, 32, 2);
  file.resize(54, 0);
  for (int i = 0; i < width * height; ++i) file.insert(file.end(), {10, 20, 30, 255});
  return file;
}

Bytes Targa32(int width, int height) {
  Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AppendLittle(file, static_cast<std::uint32_t>(width), 2);
  AppendLittle(file, static_cast<std::uint32_t>(height), 2);
  file.insert(file.end(), {32, 0x20});
  for (int i = 0; i < width * height; ++i) file.insert(file.end(), {10, 20, 30, 255});
  return file;
}

// Files padded to 300 MB, which the budget still accepts (it allows 8 bytes a pixel of its
// 100 megapixels), load in a few megabytes: only their pictures are read.
TEST(LoadMemoryTest, PaddedFilesAreNotReadWhole) {
  testing_support::TempDir dir;
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {{"padded.bmp", Bitmap32(200, 100)}, {"padded.tga", Targa32(200, 100)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteFile(path, c.file);
    std::filesystem::resize_file(path, 300'000'000);  // a hole: no disk space is taken
    EXPECT_TRUE(SucceedsWithin(16 * kMegabyte, [&] {
      const auto image = LoadPicture(path);
      return image && image->width() == 200 && image->pixels()[0] == MakeColour(30, 20, 10);
    }));
  }
}

// A 16-bit RGBA TIFF in one Deflate strip of 8 bytes a pixel, whose rows are flat bands, so
// that its file is small.
std::string WriteOneStripTiff(const std::string& path, int width, int height) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
  std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), static_cast<std::uint16_t>(y * 40));
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
  return path;
}

// A reduced load of a 36 MB strip decodes it a band at a time, in less than the picture itself.
TEST(LoadMemoryTest, LargeTiffStripIsReadInBands) {
  testing_support::TempDir dir;
  const std::string path = WriteOneStripTiff(dir.File("strip.tif"), 3000, 1500);
  EXPECT_TRUE(SucceedsWithin(12 * kMegabyte, [&] {
    const auto file = PictureFile::Open(path, {});
    if (!file) return false;
    const SourcePicture picture = LoadSourcePicture(*file, {}, {300, 150});
    return picture.image && picture.reduction == 10 && picture.warning.empty();
  }));
}

// A progressive Adobe CMYK JPEG of width x height with libjpeg's own scan script.
Bytes ProgressiveCmykJpeg(int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 20, TRUE);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  // Flat, so that it codes and decodes quickly: libjpeg's memory does not depend on the
  // picture.
  for (int x = 0; x < width; ++x) {
    unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
    p[0] = 40;
    p[1] = 120;
    p[2] = 200;
    p[3] = 255;
  }
  for (int y = 0; y < height; ++y) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

// libjpeg holds 8 bytes a pixel of a four-component file of several scans. With the budget at
// the picture's size, that and the picture at its own size pass what a load may take, so even
// a load at its own size (for raw scaling) keeps it halved; LoadPicture still gives it whole.
TEST(LoadMemoryTest, PictureIsKeptReducedBesideALargeLibrary) {
  const Bytes file = ProgressiveCmykJpeg(3000, 3000);
  PictureLimits limits;
  limits.max_pixels = 3000 * 3000;
  const SourcePicture own_size = LoadSourcePicture(PictureFile(file), limits, {});
  ASSERT_NE(own_size.image, nullptr);
  EXPECT_EQ(own_size.least_reduction, 2);
  EXPECT_EQ(own_size.reduction, 2);
  EXPECT_EQ(own_size.image->width(), 1500);
  EXPECT_EQ(own_size.width, 3000);
  const SourcePicture kept = LoadSourcePicture(PictureFile(file), limits, {300, 300});
  ASSERT_NE(kept.image, nullptr);
  EXPECT_EQ(kept.reduction, 8);
  const auto whole = LoadPictureFromMemory(file, limits);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->width(), 3000);
}

// A 16-bit RGBA TIFF in one Deflate tile of noise, stored bottom row first: libtiff holds the
// tile's compressed data and the tile decoded, and reads it only whole, beside the whole picture.
std::string WriteOneTileTiff(const std::string& path, int size) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(size));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(size));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
  const auto tile_size = static_cast<std::uint32_t>((size + 15) / 16 * 16);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile_size);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile_size);
  std::vector<std::uint16_t> tile(std::size_t{tile_size} * tile_size * 4);
  std::uint32_t noise = 1;
  for (std::uint16_t& sample : tile) {
    noise = noise * 1664525u + 1013904223u;
    sample = static_cast<std::uint16_t>(noise >> 16);
  }
  TIFFWriteEncodedTile(tiff, 0, tile.data(), static_cast<tmsize_t>(tile.size() * 2));
  TIFFClose(tiff);
  return path;
}

// A picture that cannot be reduced while read and whose library needs too much beside it is
// refused, with how much it would need; LoadPicture, which takes no care of memory, reads it.
TEST(LoadMemoryTest, ALoadThatCannotFitIsRefused) {
  testing_support::TempDir dir;
  const std::string path = WriteOneTileTiff(dir.File("tile.tif"), 1296);
  PictureLimits limits;
  limits.max_pixels = 1296 * 1296;
  const auto file = PictureFile::Open(path, limits);
  ASSERT_TRUE(file.has_value());
  std::string why;
  EXPECT_EQ(LoadSourcePicture(*file, limits, {}, &why).image, nullptr);
  EXPECT_EQ(why.rfind("the picture needs ", 0), 0u) << why;
  EXPECT_NE(why.find(" MB to decode, more than the 32 MB a load may take within the budget of "
                     "1679616 pixels (--max-pixels)"),
            std::string::npos)
      << why;
  EXPECT_NE(LoadPicture(path, limits), nullptr);
}

}  // namespace
}  // namespace zarbex
