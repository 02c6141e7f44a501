// GIF files made in the tests through giflib's own encoder.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex::testing_support {

// A colour table of 2, 4, ..., 256 colours.
using GifPalette = std::vector<Colour>;

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width x height, rows top first
  bool interlaced = false;
  GifPalette local_palette = {};  // none when empty
  int transparent_index = -1;  // written in a graphic control extension when 0 or more
};

struct GifScreen {
  int width = 0, height = 0;
  GifPalette global_palette = {};  // none when empty
  int background_index = 0;
  bool gif89 = true;
};

namespace gif_detail {

inline int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* file = static_cast<std::vector<unsigned char>*>(gif->UserData);
  file->insert(file->end(), bytes, bytes + count);
  return count;
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapDeleter>;

inline MapPtr MakeMap(const GifPalette& palette) {
  if (palette.empty()) return nullptr;
  std::vector<GifColorType> colours;
  for (const Colour c : palette) {
    colours.push_back({static_cast<GifByteType>(RedOf(c)), static_cast<GifByteType>(GreenOf(c)),
                       static_cast<GifByteType>(BlueOf(c))});
  }
  return MapPtr(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
}

}  // namespace gif_detail

// The frames as a GIF file. An interlaced frame's rows are written in the four passes' order,
// as a reader expects them.
inline std::vector<unsigned char> EncodeGif(const GifScreen& screen,
                                            const std::vector<GifFrame>& frames) {
  std::vector<unsigned char> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, gif_detail::AppendBytes, &error);
  EGifSetGifVersion(gif, screen.gif89);
  const gif_detail::MapPtr global = gif_detail::MakeMap(screen.global_palette);
  EGifPutScreenDesc(gif, screen.width, screen.height, 8, screen.background_index, global.get());
  for (const GifFrame& frame : frames) {
    if (frame.transparent_index >= 0) {
      // Graphic control: transparency flag, a delay of 10 hundredths, the transparent index.
      const GifByteType control[4] = {1, 10, 0, static_cast<GifByteType>(frame.transparent_index)};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    const gif_detail::MapPtr local = gif_detail::MakeMap(frame.local_palette);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                     local.get());
    std::vector<int> order;
    if (frame.interlaced) {
      for (const auto& [first, step] : std::array<std::pair<int, int>, 4>{
               {{0, 8}, {4, 8}, {2, 4}, {1, 2}}}) {
        for (int y = first; y < frame.height; y += step) order.push_back(y);
      }
    } else {
      for (int y = 0; y < frame.height; ++y) order.push_back(y);
    }
    for (const int y : order) {
      std::vector<GifPixelType> row(frame.indices.begin() + y * frame.width,
                                    frame.indices.begin() + (y + 1) * frame.width);
      EGifPutLine(gif, row.data(), frame.width);
    }
  }
  EGifCloseFile(gif, &error);
  return file;
}

}  // namespace zarbex::testing_support
