// HEIF decoder: libheif reads the file's primary picture (a grid of tiles, as phones store
// them, comes whole) and decodes it to interleaved RGB, from which each row is written as our
// colours. Alpha, where the picture has it, is left out, as for every other format.
#include "imaging/heif_decoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imaging/colour.h"

namespace zarbex {
namespace {

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;

struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;

struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
using ImagePtr = std::unique_ptr<heif_image, ImageDeleter>;

// libheif's words, as a reason: "damaged data: ..." for a file it cannot make sense of.
std::string Reason(const heif_error& error) {
  const std::string words = error.message != nullptr ? AsPhrase(error.message) : "";
  switch (error.code) {
    case heif_error_Memory_allocation_error: return "not enough memory";
    case heif_error_Unsupported_feature:
    case heif_error_Unsupported_filetype:
      return "unsupported HEIF" + (words.empty() ? std::string() : ": " + words);
    default: return "damaged data" + (words.empty() ? std::string() : ": " + words);
  }
}

// libheif gives a plane's address and stride for as long as its image lives; every row is
// read, converted, within that.
class HeifSession final : public DecodeSession {
 public:
  HeifSession(const PictureFile& source, ContextPtr context, HandlePtr handle, int width,
              int height)
      : DecodeSession(width, height, SampleLayout::kColours),
        source_(source),
        context_(std::move(context)),
        handle_(std::move(handle)) {}

  // The YCbCr planes and the RGB picture libheif makes from them, besides ours.
  std::int64_t working_bytes() const override {
    return std::int64_t{width()} * height() * 5;
  }

  bool Decode(DecodeBuffer buffer) override {
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGB, nullptr);
    const ImagePtr image(decoded);
    if (error.code != heif_error_Ok || !image) {
      SetFailure(Reason(error));
      return false;
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The picture libheif made must be the one its header promised: it is read by that size.
    if (plane == nullptr || stride < 3 * width() ||
        heif_image_get_width(image.get(), heif_channel_interleaved) < width() ||
        heif_image_get_height(image.get(), heif_channel_interleaved) < height()) {
      SetFailure("damaged data: the decoded picture is not the size the file gives");
      return false;
    }
    for (int y = 0; y < height(); ++y) {
      const std::uint8_t* in = plane + std::size_t{static_cast<std::size_t>(stride)} * y;
      auto* out = reinterpret_cast<Colour*>(buffer.top + buffer.stride * y);
      for (int x = 0; x < width(); ++x, in += 3) out[x] = MakeColour(in[0], in[1], in[2]);
    }
    return true;
  }

 private:
  PictureFile source_;  // holds the bytes libheif reads without copying
  ContextPtr context_;
  HandlePtr handle_;
};

class HeifDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "HEIF"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& file, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> head = file.head();
    // Every HEIF file starts with its file type box; libheif says which brands it reads.
    if (head.size() < 12 || std::string_view(reinterpret_cast<const char*>(head.data()) + 4, 4) !=
                                "ftyp" ||
        heif_check_filetype(head.data(), static_cast<int>(head.size())) !=
            heif_filetype_yes_supported) {
      return nullptr;
    }
    const std::span<const unsigned char> bytes = file.Whole(why);
    if (bytes.empty()) return nullptr;
    ContextPtr context(heif_context_alloc());
    if (!context) {
      why = "not enough memory";
      return nullptr;
    }
    // Past the picture budget's side, libheif is not to build anything larger.
    heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::min<std::int64_t>(limits.max_pixels, 1 << 30)));
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                                  bytes.size(), nullptr);
    if (error.code != heif_error_Ok) {
      why = Reason(error);
      return nullptr;
    }
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    HandlePtr handle(primary);
    if (error.code != heif_error_Ok || !handle) {
      why = Reason(error);
      return nullptr;
    }
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    why = PictureSizeRefusal(width, height, limits);
    if (!why.empty()) return nullptr;
    return std::make_unique<HeifSession>(file, std::move(context), std::move(handle), width,
                                         height);
  }
};

}  // namespace

const PictureDecoder& HeifPictureDecoder() {
  static const HeifDecoder decoder;
  return decoder;
}

}  // namespace zarbex
