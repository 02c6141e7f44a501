// Writes pictures at the edges of the picture budget, to measure what a load of each costs in
// memory and time: files small on disk that decode to the largest picture, files padded to the
// largest size the budget accepts (the padding is a hole, so it takes no disk space) and
// progressive JPEGs of many scans. Every picture is written a row at a time.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "photo_rows.h"

namespace {

void PutLittle(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Extends the file to `size` bytes without writing them.
bool PadTo(std::FILE* file, long long size) {
  if (std::fflush(file) != 0) return false;
  return size <= 0 || ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

// 16-bit RGBA with unassociated alpha, all in one Deflate strip. Rows are flat bands of colour,
// so the file is about a thousandth of the picture's 8 bytes a pixel.
bool WriteTiff16(int width, int height, const char* path) {
  TIFF* tiff = TIFFOpen(path, "w");
  if (tiff == nullptr) return false;
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 4);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    const auto band = static_cast<std::uint16_t>((y / 256) * 2731u);
    for (int x = 0; x < width; ++x) {
      std::uint16_t* p = &row[static_cast<std::size_t>(x) * 4];
      p[0] = band;
      p[1] = static_cast<std::uint16_t>(65535 - band);
      p[2] = 40000;
      p[3] = 65535;
    }
    ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

// A 32-bit bitmap, bottom row first, then padding to `size` bytes.
bool WriteBmp32(int width, int height, const char* path, long long size) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::vector<unsigned char> header = {'B', 'M'};
  const std::uint32_t pixels = static_cast<std::uint32_t>(width) * height * 4;
  PutLittle(header, 54 + pixels, 4);
  PutLittle(header, 0, 4);
  PutLittle(header, 54, 4);
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
    PutLittle(header, v, 4);
  }
  PutLittle(header, 1, 2);
  PutLittle(header, 32, 2);
  header.resize(54, 0);
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  PhotoRows rows(width, height);
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * 4);
  for (int y = height - 1; y >= 0 && ok; --y) {
    const unsigned char* rgb = rows.Row(y);
    for (int x = 0; x < width; ++x) {
      out[4 * x] = rgb[3 * x + 2];
      out[4 * x + 1] = rgb[3 * x + 1];
      out[4 * x + 2] = rgb[3 * x];
      out[4 * x + 3] = 255;
    }
    ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  }
  ok = ok && PadTo(file, size);
  return std::fclose(file) == 0 && ok;
}

// An uncompressed 32-bit Targa, top row first, then padding to `size` bytes.
bool WriteTga32(int width, int height, const char* path, long long size) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::vector<unsigned char> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLittle(header, static_cast<std::uint32_t>(width), 2);
  PutLittle(header, static_cast<std::uint32_t>(height), 2);
  header.insert(header.end(), {32, 0x20});
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  PhotoRows rows(width, height);
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height && ok; ++y) {
    const unsigned char* rgb = rows.Row(y);
    for (int x = 0; x < width; ++x) {
      out[4 * x] = rgb[3 * x + 2];
      out[4 * x + 1] = rgb[3 * x + 1];
      out[4 * x + 2] = rgb[3 * x];
      out[4 * x + 3] = 255;
    }
    ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  }
  ok = ok && PadTo(file, size);
  return std::fclose(file) == 0 && ok;
}

// How a progressive file of many scans spends them.
enum class Script {
  kBands,       // each component's AC band cut into pieces
  kRefinement,  // each component's whole AC band, then one bit more of it in every other scan
};

// The scans of a 4:4:4 YCbCr file: the DC of all three components, then `scans` - 1 (or - 2)
// more shared by the three components as the script says.
std::vector<jpeg_scan_info> ScanScript(int scans, Script kind) {
  std::vector<jpeg_scan_info> script;
  if (kind == Script::kBands) {
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  } else {
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 1});
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 1, 0});
  }
  const int ac_scans = scans - static_cast<int>(script.size());
  for (int c = 0; c < 3; ++c) {
    const int pieces = ac_scans / 3 + (c < ac_scans % 3 ? 1 : 0);
    for (int k = 0; k < pieces; ++k) {
      if (kind == Script::kBands) {
        script.push_back({1, {c, 0, 0, 0}, 1 + 63 * k / pieces, 63 * (k + 1) / pieces, 0, 0});
      } else {
        // Successive approximation: the first scan sends the top bits, each refinement one more.
        const int low = pieces - 1 - k;
        script.push_back({1, {c, 0, 0, 0}, 1, 63, k == 0 ? 0 : low + 1, low});
      }
    }
  }
  return script;
}

// A JPEG: Adobe CMYK, progressive by libjpeg's own scan script, when `scans` is 0; a baseline
// file when it is 1; otherwise progressive 4:4:4 YCbCr in that many scans (at least 4) by the
// given script.
bool WriteJpeg(int width, int height, const char* path, int scans, Script kind = Script::kBands) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  const bool cmyk = scans == 0;
  cinfo.input_components = cmyk ? 4 : 3;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The many-scan files are made as costly to decode as a photograph can be: every coefficient
  // kept, over strong grain.
  const bool costly = scans > 1;
  jpeg_set_quality(&cinfo, costly ? 100 : 90, TRUE);
  std::vector<jpeg_scan_info> script;
  if (cmyk) {
    jpeg_simple_progression(&cinfo);
  } else if (scans > 1) {
    for (int c = 0; c < 3; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
    script = ScanScript(scans, kind);
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  PhotoRows rows(width, height, costly ? 96 : 16);
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    const unsigned char* rgb = rows.Row(y);
    JSAMPROW row = const_cast<unsigned char*>(rgb);
    if (cmyk) {
      // Stored inverted, as Adobe writers do.
      for (int x = 0; x < width; ++x) {
        out[4 * x] = rgb[3 * x];
        out[4 * x + 1] = rgb[3 * x + 1];
        out[4 * x + 2] = rgb[3 * x + 2];
        out[4 * x + 3] = 255;
      }
      row = out.data();
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

}  // namespace

// make_hostile tiff16 WIDTH HEIGHT PATH             16-bit RGBA in one Deflate strip
// make_hostile bmp32 WIDTH HEIGHT PATH [BYTES]      32-bit bitmap padded to BYTES
// make_hostile tga32 WIDTH HEIGHT PATH [BYTES]      32-bit Targa padded to BYTES
// make_hostile cmyk WIDTH HEIGHT PATH               progressive Adobe CMYK JPEG
// make_hostile jpeg WIDTH HEIGHT PATH               baseline JPEG
// make_hostile progressive WIDTH HEIGHT PATH SCANS  progressive 4:4:4 JPEG of SCANS scans
// make_hostile refinement WIDTH HEIGHT PATH SCANS   the same, each AC scan over the whole band
int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string kind = argv[1];
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const char* path = argv[4];
  const long long extra = argc > 5 ? std::atoll(argv[5]) : 0;
  if (width < 1 || height < 1) return 2;
  bool ok = false;
  if (kind == "tiff16") {
    ok = WriteTiff16(width, height, path);
  } else if (kind == "bmp32") {
    ok = WriteBmp32(width, height, path, extra);
  } else if (kind == "tga32") {
    ok = WriteTga32(width, height, path, extra);
  } else if (kind == "cmyk") {
    ok = WriteJpeg(width, height, path, 0);
  } else if (kind == "jpeg") {
    ok = WriteJpeg(width, height, path, 1);
  } else if (kind == "progressive" && extra >= 4) {
    ok = WriteJpeg(width, height, path, static_cast<int>(extra));
  } else if (kind == "refinement" && extra >= 5) {
    ok = WriteJpeg(width, height, path, static_cast<int>(extra), Script::kRefinement);
  } else {
    return 2;
  }
  return ok ? 0 : 1;
}
