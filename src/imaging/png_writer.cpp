// PNG encoding through libpng into memory.
#include "imaging/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace zarbex {
namespace {

// Called from inside libpng, which a C++ exception must not cross: a failed allocation becomes
// libpng's own error, raised once the exception is fully handled.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void Flush(png_structp) {}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: everything that lives across the jump is trivially
// destructible or owned by the caller, so nothing is skipped.
bool WriteRows(png_structp png, png_infop info, const RasterImage& image, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) {
    const Colour* pixels = image.row(y);
    for (int x = 0; x < image.width(); ++x) {
      row[3 * x] = static_cast<png_byte>(RedOf(pixels[x]));
      row[3 * x + 1] = static_cast<png_byte>(GreenOf(pixels[x]));
      row[3 * x + 2] = static_cast<png_byte>(BlueOf(pixels[x]));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

struct PngWriteHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteHandle() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::optional<std::vector<unsigned char>> EncodePng(const RasterImage& image) {
  std::vector<unsigned char> bytes;
  std::vector<png_byte> row(static_cast<std::size_t>(image.width()) * 3);
  PngWriteHandle handle;
  handle.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  if (handle.png == nullptr) return std::nullopt;
  handle.info = png_create_info_struct(handle.png);
  if (handle.info == nullptr) return std::nullopt;
  png_set_write_fn(handle.png, &bytes, AppendBytes, Flush);
  if (!WriteRows(handle.png, handle.info, image, row.data())) return std::nullopt;
  return bytes;
}

}  // namespace zarbex
