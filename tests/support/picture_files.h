// Writing pictures for the tests that open files the way the user does.
#pragma once

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/png_writer.h"
#include "imaging/raster_image.h"

namespace zarbex::testing_support {

// Writes the image as a PNG under any name (pictures are recognised by content) and returns
// the path.
inline std::string WritePngFile(const std::filesystem::path& dir, const std::string& name,
                                const RasterImage& image) {
  const auto png = EncodePng(image);
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return path;
}

inline std::vector<unsigned char> RgbRow(const RasterImage& image, int y) {
  std::vector<unsigned char> row;
  for (int x = 0; x < image.width(); ++x) {
    const Colour c = image.row(y)[x];
    row.insert(row.end(), {static_cast<unsigned char>(RedOf(c)),
                           static_cast<unsigned char>(GreenOf(c)),
                           static_cast<unsigned char>(BlueOf(c))});
  }
  return row;
}

// The image as a baseline JPEG of the given quality, with libjpeg's usual 2 x 2 chroma
// subsampling. The pictures are made by the tests themselves, so libjpeg never fails here.
inline std::vector<unsigned char> EncodeJpeg(const RasterImage& image, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < image.height(); ++y) {
    std::vector<unsigned char> row = RgbRow(image, y);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

inline std::string WriteBytesFile(const std::filesystem::path& dir, const std::string& name,
                             const std::vector<unsigned char>& bytes) {
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Writes the image as an uncompressed RGB TIFF in strips of `rows_per_strip` rows, its rows
// stored in the given orientation (ORIENTATION_TOPLEFT stores the top row first, and
// ORIENTATION_BOTLEFT the bottom row first), and returns the path.
inline std::string WriteTiffFile(const std::filesystem::path& dir, const std::string& name,
                                 const RasterImage& image, int rows_per_strip,
                                 std::uint16_t orientation = ORIENTATION_TOPLEFT) {
  const std::string path = (dir / name).string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height()));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rows_per_strip));
  const bool bottom_first = orientation == ORIENTATION_BOTLEFT;
  for (int stored = 0; stored < image.height(); ++stored) {
    std::vector<unsigned char> row =
        RgbRow(image, bottom_first ? image.height() - 1 - stored : stored);
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(stored), 0);
  }
  TIFFClose(tiff);
  return path;
}

// Writes the image as an uncompressed TIFF in tiles of the given size (multiples of 16), RGB or
// its red channel as grey, and returns the path. Tiles reaching past the picture are padded.
inline std::string WriteTiledTiffFile(const std::filesystem::path& dir, const std::string& name,
                                      const RasterImage& image, int tile_width, int tile_height,
                                      bool grey = false) {
  const std::string path = (dir / name).string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  const int samples = grey ? 1 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height()));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(tile_width));
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(tile_height));
  std::vector<unsigned char> tile(static_cast<std::size_t>(tile_width) * tile_height * samples);
  for (int top = 0; top < image.height(); top += tile_height) {
    for (int left = 0; left < image.width(); left += tile_width) {
      std::fill(tile.begin(), tile.end(), 0);
      for (int y = 0; y < tile_height && top + y < image.height(); ++y) {
        for (int x = 0; x < tile_width && left + x < image.width(); ++x) {
          const Colour c = image.row(top + y)[left + x];
          unsigned char* p = &tile[(static_cast<std::size_t>(y) * tile_width + x) * samples];
          p[0] = static_cast<unsigned char>(RedOf(c));
          if (!grey) {
            p[1] = static_cast<unsigned char>(GreenOf(c));
            p[2] = static_cast<unsigned char>(BlueOf(c));
          }
        }
      }
      TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(left),
                    static_cast<std::uint32_t>(top), 0, 0);
    }
  }
  TIFFClose(tiff);
  return path;
}

}  // namespace zarbex::testing_support
