// WebP decoder: libwebp's demuxer finds the first frame (the whole picture of a still file), and
// its incremental decoder writes that frame straight into the decode buffer, at full size or,
// for a frame that fills the picture and has no alpha, reduced by libwebp's own scaling.
#include "imaging/webp_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include <webp/decode.h>
#include <webp/demux.h>

#include "imaging/source_picture.h"

namespace zarbex {
namespace {

// libwebp's RGBA bytes read as a little-endian 32-bit word are our Colour with alpha in the top
// byte, which is then cleared; elsewhere it delivers blue, green, red, alpha.
constexpr bool kColoursDirect = std::endian::native == std::endian::little;
constexpr WEBP_CSP_MODE kOutputMode = kColoursDirect ? MODE_RGBA : MODE_BGRA;
constexpr SampleLayout kLayout = kColoursDirect ? SampleLayout::kColours : SampleLayout::kBgra;

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using DemuxPtr = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

struct IteratorDeleter {
  void operator()(WebPIterator* iterator) const {
    WebPDemuxReleaseIterator(iterator);
    delete iterator;
  }
};
using IteratorPtr = std::unique_ptr<WebPIterator, IteratorDeleter>;

struct DecoderDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};
using DecoderPtr = std::unique_ptr<WebPIDecoder, DecoderDeleter>;

std::string Reason(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP: a feature libwebp does not read";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA: return "damaged data: the file ends early";
    default: return "damaged data: the WebP data is not valid";
  }
}

// Writes the colour of the picture's background into every pixel of a run, in the layout.
void FillRun(unsigned char* pixels, int count, std::uint32_t background) {
  // The animation's background is stored blue, green, red, alpha: read as a little-endian
  // word, red is bits 16 to 23.
  const unsigned char red = (background >> 16) & 255, green = (background >> 8) & 255,
                      blue = background & 255;
  for (int x = 0; x < count; ++x, pixels += 4) {
    if constexpr (kColoursDirect) {
      pixels[0] = red, pixels[1] = green, pixels[2] = blue, pixels[3] = 0;
    } else {
      pixels[0] = blue, pixels[1] = green, pixels[2] = red, pixels[3] = 0;
    }
  }
}

// How much of the file the demuxer is given: up to the end of the first chunk that holds a
// picture (a frame of an animation, or the still picture), or all of a file cut short before
// it ends. The demuxer keeps a record for every frame it is shown, and a hostile file of tiny
// frames would make millions of them.
std::size_t ThroughFirstFrame(std::span<const unsigned char> file) {
  constexpr std::size_t kRiffHeader = 12, kChunkHeader = 8;
  std::uint64_t at = kRiffHeader;
  while (at + kChunkHeader <= file.size()) {
    const unsigned char* chunk = file.data() + at;
    const std::uint64_t size = chunk[4] | std::uint64_t{chunk[5]} << 8 |
                               std::uint64_t{chunk[6]} << 16 | std::uint64_t{chunk[7]} << 24;
    at += kChunkHeader + size + (size & 1);  // payloads are padded to an even length
    if (std::memcmp(chunk, "ANMF", 4) == 0 || std::memcmp(chunk, "VP8 ", 4) == 0 ||
        std::memcmp(chunk, "VP8L", 4) == 0) {
      break;
    }
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(at, file.size()));
}

class WebpSession final : public DecodeSession {
 public:
  WebpSession(const PictureFile& source, DemuxPtr demux, IteratorPtr frame, int width,
              int height)
      : DecodeSession(width, height, kLayout),
        source_(source),
        demux_(std::move(demux)),
        frame_(std::move(frame)) {}

  // libwebp scales in premultiplied alpha, which would darken colours under transparency, so
  // only a frame without alpha that covers the whole picture is scaled by it.
  Reducing reducing() const override {
    return FillsPicture() && !frame_->has_alpha ? Reducing::kScaledDecode : Reducing::kNone;
  }

  void SetScale(int factor) override { scale_ = factor; }

  bool Decode(DecodeBuffer buffer) override {
    const int width = ReducedSize(this->width(), scale_);
    const int height = ReducedSize(this->height(), scale_);
    if (!FillsPicture()) FillAround(buffer);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
      SetFailure("unsupported WebP: the library does not match its header");
      return false;
    }
    int frame_width = frame_->width;
    int frame_height = frame_->height;
    if (scale_ != 1) {
      // libwebp spreads what it scales evenly over the output, so each kept pixel stands for
      // exactly its block only when it scales the whole blocks alone: the partial blocks at the
      // right and bottom edges are left out, and their kept pixels repeat their neighbours'.
      frame_width = this->width() / scale_;
      frame_height = this->height() / scale_;
      if (frame_width >= 1 && frame_height >= 1) {
        config.options.use_cropping = 1;
        config.options.crop_width = frame_width * scale_;
        config.options.crop_height = frame_height * scale_;
      } else {
        frame_width = width;
        frame_height = height;
      }
      config.options.use_scaling = 1;
      config.options.scaled_width = frame_width;
      config.options.scaled_height = frame_height;
    }
    unsigned char* const origin = buffer.top + buffer.stride * frame_->y_offset +
                                  std::size_t{4} * static_cast<std::size_t>(frame_->x_offset);
    config.output.colorspace = kOutputMode;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = origin;
    config.output.u.RGBA.stride = static_cast<int>(buffer.stride);
    config.output.u.RGBA.size =
        buffer.stride * (frame_height - 1) + std::size_t{4} * static_cast<std::size_t>(frame_width);

    DecoderPtr decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) {
      SetFailure("not enough memory");
      return false;
    }
    const VP8StatusCode status =
        WebPIUpdate(decoder.get(), frame_->fragment.bytes, frame_->fragment.size);
    int rows = 0;
    if (WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr) == nullptr) rows = 0;
    rows = std::clamp(rows, 0, frame_height);
    if (status != VP8_STATUS_OK) {
      SetFailure(Reason(status));
      // Rows below the last complete one may hold part of a row; they are not trusted.
      for (int y = rows; y < frame_height; ++y) {
        std::memset(origin + buffer.stride * y, 0, std::size_t{4} * frame_width);
      }
    } else {
      rows = frame_height;
    }
    for (int y = 0; y < rows; ++y) {
      unsigned char* row = origin + buffer.stride * y;
      if constexpr (kColoursDirect) {
        auto* colours = reinterpret_cast<Colour*>(row);
        for (int x = 0; x < frame_width; ++x) colours[x] &= 0x00FFFFFFu;
      }
      if (scale_ != 1 && frame_width < width) {
        std::memcpy(row + 4 * frame_width, row + 4 * (frame_width - 1), 4);
      }
    }
    if (scale_ != 1 && rows == frame_height && frame_height < height) {
      std::memcpy(origin + buffer.stride * frame_height,
                  origin + buffer.stride * (frame_height - 1), std::size_t{4} * width);
    }
    return rows > 0;
  }

 private:
  bool FillsPicture() const {
    return frame_->x_offset == 0 && frame_->y_offset == 0 && frame_->width == width() &&
           frame_->height == height();
  }

  // What the first frame does not cover shows the animation's background colour.
  void FillAround(DecodeBuffer buffer) const {
    const std::uint32_t background = WebPDemuxGetI(demux_.get(), WEBP_FF_BACKGROUND_COLOR);
    const int left = frame_->x_offset, right = frame_->x_offset + frame_->width;
    for (int y = 0; y < height(); ++y) {
      unsigned char* row = buffer.top + buffer.stride * y;
      if (y < frame_->y_offset || y >= frame_->y_offset + frame_->height) {
        FillRun(row, width(), background);
      } else {
        FillRun(row, left, background);
        FillRun(row + std::size_t{4} * right, width() - right, background);
      }
    }
  }

  PictureFile source_;  // holds the bytes the demuxer and the frame point into
  DemuxPtr demux_;
  IteratorPtr frame_;
  int scale_ = 1;
};

class WebpDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "WebP"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& file, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> head = file.head();
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WEBP", 4) != 0) {
      return nullptr;
    }
    const std::span<const unsigned char> bytes = file.Whole(why);
    if (bytes.empty()) return nullptr;
    // A file cut short is read as far as it goes.
    const WebPData data{bytes.data(), ThroughFirstFrame(bytes)};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    DemuxPtr demux(WebPDemuxPartial(&data, &state));
    if (!demux || state < WEBP_DEMUX_PARSED_HEADER) {
      why = state == WEBP_DEMUX_PARSING_HEADER ? Reason(VP8_STATUS_NOT_ENOUGH_DATA)
                                               : Reason(VP8_STATUS_BITSTREAM_ERROR);
      return nullptr;
    }
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    why = PictureSizeRefusal(width, height, limits);
    if (!why.empty()) return nullptr;

    IteratorPtr frame(new (std::nothrow) WebPIterator{});
    if (!frame) {
      why = "not enough memory";
      return nullptr;
    }
    if (!WebPDemuxGetFrame(demux.get(), 1, frame.get())) {
      why = Reason(VP8_STATUS_NOT_ENOUGH_DATA);
      return nullptr;
    }
    // The demuxer keeps every frame within the canvas; checked again, as the decode writes
    // there.
    if (frame->x_offset < 0 || frame->y_offset < 0 || frame->width < 1 || frame->height < 1 ||
        std::int64_t{frame->x_offset} + frame->width > std::int64_t{width} ||
        std::int64_t{frame->y_offset} + frame->height > std::int64_t{height}) {
      why = Reason(VP8_STATUS_BITSTREAM_ERROR);
      return nullptr;
    }
    return std::make_unique<WebpSession>(file, std::move(demux), std::move(frame),
                                         static_cast<int>(width), static_cast<int>(height));
  }
};

}  // namespace

const PictureDecoder& WebpPictureDecoder() {
  static const WebpDecoder decoder;
  return decoder;
}

}  // namespace zarbex
