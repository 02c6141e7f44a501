// WebP files made in the tests through libwebp's own encoder and muxer.
#pragma once

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex::testing_support {

struct WebpOptions {
  bool lossless = true;
  int quality = 90;  // for lossy files
  // Each pixel's alpha, row by row; empty for a picture without alpha.
  std::vector<std::uint8_t> alpha = {};
};

// The image as a still WebP file. Lossless files keep every colour exactly, those under
// transparent pixels too.
inline std::vector<unsigned char> EncodeWebp(const RasterImage& image,
                                             const WebpOptions& options = {}) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = options.lossless ? 1 : 0;
  config.quality = static_cast<float>(options.quality);
  config.exact = 1;  // keep the colours under transparency
  WebPPicture picture;
  WebPPictureInit(&picture);
  picture.use_argb = 1;
  picture.width = image.width();
  picture.height = image.height();
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Colour c = image.row(y)[x];
      const std::size_t at = static_cast<std::size_t>(y) * image.width() + x;
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(RedOf(c)),
                               static_cast<std::uint8_t>(GreenOf(c)),
                               static_cast<std::uint8_t>(BlueOf(c)),
                               options.alpha.empty() ? std::uint8_t{255} : options.alpha[at]});
    }
  }
  WebPPictureImportRGBA(&picture, rgba.data(), image.width() * 4);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  WebPEncode(&config, &picture);
  std::vector<unsigned char> file(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return file;
}

struct WebpFrame {
  std::vector<unsigned char> still;  // a still WebP file holding the frame's picture
  int x = 0;                         // where it goes on the canvas, even numbers
  int y = 0;
};

// An animated WebP file of the given canvas and frames, with the animation's background colour
// given as red, green, blue.
inline std::vector<unsigned char> AnimatedWebp(int width, int height,
                                               const std::vector<WebpFrame>& frames,
                                               Colour background) {
  WebPMux* mux = WebPMuxNew();
  WebPMuxAnimParams params;
  // Stored blue, green, red, alpha: as a little-endian word, red in bits 16 to 23.
  params.bgcolor = 0xFF000000u | static_cast<std::uint32_t>(RedOf(background)) << 16 |
                   static_cast<std::uint32_t>(GreenOf(background)) << 8 |
                   static_cast<std::uint32_t>(BlueOf(background));
  params.loop_count = 0;
  WebPMuxSetAnimationParams(mux, &params);
  WebPMuxSetCanvasSize(mux, width, height);
  for (const WebpFrame& frame : frames) {
    WebPMuxFrameInfo info{};
    info.bitstream = {frame.still.data(), frame.still.size()};
    info.x_offset = frame.x;
    info.y_offset = frame.y;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_NO_BLEND;
    WebPMuxPushFrame(mux, &info, 1);
  }
  WebPData assembled;
  WebPDataInit(&assembled);
  WebPMuxAssemble(mux, &assembled);
  std::vector<unsigned char> file(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return file;
}

}  // namespace zarbex::testing_support
