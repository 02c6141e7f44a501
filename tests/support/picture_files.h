// Writing pictures for the tests that open files the way the user does.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace zarbex::testing_support
