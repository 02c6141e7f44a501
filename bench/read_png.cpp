// The yardstick for reading a PNG: libpng alone decodes every row of the file into one row
// buffer, with no transformation beyond 8-bit RGB samples and nothing kept.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

bool ReadRows(png_structp png, png_infop info, std::vector<unsigned char>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));
  const png_uint_32 height = png_get_image_height(png, info);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_png FILE.png\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> row;
  bool ok = info != nullptr;
  if (ok) {
    png_init_io(png, file);
    ok = ReadRows(png, info, row);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok ? 0 : 1;
}
