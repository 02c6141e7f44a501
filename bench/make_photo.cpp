// Writes a photo-like picture of the given size for the end-to-end benchmark: a PPM on standard
// output, or a PNG or TIFF file, written a row at a time so any size can be made.
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "photo_rows.h"

namespace {

bool WritePpm(int width, int height) {
  PhotoRows rows(width, height);
  std::printf("P6\n%d %d\n255\n", width, height);
  for (int y = 0; y < height; ++y) std::fwrite(rows.Row(y), 1, width * 3u, stdout);
  return std::fflush(stdout) == 0;
}

bool WritePngRows(png_structp png, png_infop info, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  PhotoRows rows(width, height);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rows.Row(y)));
  png_write_end(png, info);
  return true;
}

bool WritePng(int width, int height, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  if (ok) {
    png_init_io(png, file);
    ok = WritePngRows(png, info, width, height);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

bool WriteTiff(int width, int height, const char* path) {
  TIFF* tiff = TIFFOpen(path, "w");
  if (tiff == nullptr) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  PhotoRows rows(width, height);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    ok = TIFFWriteScanline(tiff, const_cast<unsigned char*>(rows.Row(y)), y, 0) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

}  // namespace

// make_photo WIDTH HEIGHT            a PPM on standard output
// make_photo WIDTH HEIGHT png PATH   a PNG file
// make_photo WIDTH HEIGHT tiff PATH  an LZW-compressed TIFF file
int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int height = argc > 2 ? std::atoi(argv[2]) : 3000;
  if (width < 1 || height < 1) return 2;
  if (argc <= 3) return WritePpm(width, height) ? 0 : 1;
  if (argc != 5) return 2;
  if (std::strcmp(argv[3], "png") == 0) return WritePng(width, height, argv[4]) ? 0 : 1;
  if (std::strcmp(argv[3], "tiff") == 0) return WriteTiff(width, height, argv[4]) ? 0 : 1;
  return 2;
}
