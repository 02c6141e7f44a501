// HEIF files made in the tests through libheif's own encoder (HEVC by x265).
#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <vector>

#include "imaging/raster_image.h"

namespace zarbex::testing_support {

// The writer callback for libheif: it appends each block it is handed to the vector passed as
// userdata, in the order libheif writes them, and reports success every time.
inline heif_error AppendHeifBytes(heif_context*, const void* data, size_t size, void* userdata) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(userdata);
  const auto* at = static_cast<const unsigned char*>(data);
  bytes->insert(bytes->end(), at, at + size);
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The image as an HEIC file (HEVC at high quality); empty when libheif has no HEVC encoder.
inline std::vector<unsigned char> EncodeHeic(const RasterImage& image) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  std::vector<unsigned char> file;
  // With no HEVC encoder this lookup fails and the branch is skipped, so the function frees the
  // context and returns the empty vector.
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
      heif_error_Ok) {
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* picture = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    // Rows start every `stride` bytes, which may exceed 3 × width. For stride 32, x 2 and y 1, the
    // pixel starts at byte 38.
    std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const Colour c = image.row(y)[x];
        std::uint8_t* at = plane + static_cast<std::size_t>(stride) * y + 3 * x;
        at[0] = RedOf(c), at[1] = GreenOf(c), at[2] = BlueOf(c);
      }
    }
    heif_context_encode_image(context, picture, encoder, nullptr, nullptr);
    // Version 1 of the writer struct; `&file` becomes the callback's userdata.
    heif_writer writer{1, AppendHeifBytes};
    heif_context_write(context, &writer, &file);
    heif_image_release(picture);
    heif_encoder_release(encoder);
  }
  // Freed outside the branch, so the context is released whichever way the encoder lookup went.
  heif_context_free(context);
  return file;
}

}  // namespace zarbex::testing_support
