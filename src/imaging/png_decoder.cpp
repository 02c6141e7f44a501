// PNG decoder: libpng reads the in-memory file and writes rows straight into the decode buffer.
#include "imaging/png_decoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

namespace zarbex {
namespace {

// libpng's state for one load. Trivially destructible, because libpng's error exit leaves
// through longjmp and must not skip a destructor.
struct PngSession {
  png_structp png;
  png_infop info;
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
  png_uint_32 width;
  png_uint_32 height;
  int bit_depth;
  int colour_type;
  bool failed;
  char message[160];
};

[[noreturn]] void LeaveWithError(png_structp png, png_const_charp text) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", text != nullptr ? text : "");
  session->failed = true;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  if (count > session->size - session->offset) png_error(png, "file ends early");
  std::memcpy(out, session->data + session->offset, count);
  session->offset += count;
}

struct SessionDeleter {
  void operator()(PngSession* session) const {
    if (session->png != nullptr) {
      png_destroy_read_struct(&session->png, session->info ? &session->info : nullptr, nullptr);
    }
    delete session;
  }
};
using SessionPtr = std::unique_ptr<PngSession, SessionDeleter>;

// Reads the chunks before the image data. False when libpng raised an error.
bool ReadHeader(PngSession* session) {
  if (setjmp(png_jmpbuf(session->png))) return false;
  png_set_user_limits(session->png, RasterImage::kMaxDimension, RasterImage::kMaxDimension);
  png_set_chunk_malloc_max(session->png, 8u << 20);
  png_set_read_fn(session->png, session, ReadFromMemory);
  png_set_sig_bytes(session->png, 8);
  png_read_info(session->png, session->info);
  int interlace = 0;
  png_get_IHDR(session->png, session->info, &session->width, &session->height,
               &session->bit_depth, &session->colour_type, &interlace, nullptr, nullptr);
  return true;
}

// Requests blue, green, red (and alpha) 8-bit samples and reads every pass, row by row, into the
// buffer rows of the same number, so later passes of an interlaced file complete earlier ones in
// place. Returns at the end or at libpng's first error.
void ReadRows(PngSession* session, unsigned char* top, std::size_t stride, int samples) {
  png_structp png = session->png;
  png_infop info = session->info;
  if (setjmp(png_jmpbuf(png))) return;
  switch (session->colour_type) {
    case PNG_COLOR_TYPE_PALETTE:
      png_set_palette_to_rgb(png);
      png_set_strip_alpha(png);  // a transparency chunk never adds alpha
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (session->bit_depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_strip_alpha(png);
      }
      png_set_gray_to_rgb(png);
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
    default:
      break;
  }
  png_set_strip_16(png);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != samples || png_get_rowbytes(png, info) > stride) {
    std::snprintf(session->message, sizeof session->message, "unexpected row layout");
    session->failed = true;
    return;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < session->height; ++y) {
      png_bytep row = top + stride * y;
      png_read_rows(png, &row, nullptr, 1);
    }
  }
}

class PngDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "PNG"; }

  ProbeResult Probe(std::span<const unsigned char> file, const PictureLimits& limits) override {
    Release();
    ClearFailure();
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
      SetFailure("no PNG signature");
      return ProbeResult::kReject;
    }
    SessionPtr session(new (std::nothrow) PngSession{});
    if (!session) return ProbeResult::kReject;
    session->data = file.data();
    session->size = file.size();
    session->offset = 8;
    session->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, session.get(), LeaveWithError,
                                          IgnoreWarning);
    if (session->png == nullptr) return ProbeResult::kReject;
    session->info = png_create_info_struct(session->png);
    if (session->info == nullptr || !ReadHeader(session.get())) {
      SetFailure(session->message[0] != '\0' ? session->message : "header not readable");
      return ProbeResult::kReject;
    }
    if (!PictureSizeAllowed(session->width, session->height, limits)) {
      SetFailure("size not allowed");
      return ProbeResult::kReject;
    }
    SetPictureSize(static_cast<int>(session->width), static_cast<int>(session->height));
    with_alpha_ = (session->colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    session_ = std::move(session);
    return with_alpha_ ? ProbeResult::kAcceptWithAlpha : ProbeResult::kAccept;
  }


  bool Decode(DecodeBuffer buffer) override {
    if (!session_) return false;
    session_->message[0] = '\0';
    ReadRows(session_.get(), buffer.top, buffer.stride, with_alpha_ ? 4 : 3);
    if (session_->failed) SetFailure(session_->message);
    Release();
    return true;
  }

  void Release() override { session_.reset(); }

 private:
  SessionPtr session_;
  bool with_alpha_ = false;
};

}  // namespace

PictureDecoder& PngPictureDecoder() {
  static PngDecoder decoder;
  return decoder;
}

}  // namespace zarbex
