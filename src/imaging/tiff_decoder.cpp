// TIFF decoder: libtiff reads the in-memory file; its RGBA reader fills the image's own store.
#include "imaging/tiff_decoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <tiffio.h>

namespace zarbex {
namespace {

constexpr std::uint16_t kOldStyleJpeg = 6;
constexpr std::uint16_t kDeflateOldCode = 32946;

// The in-memory file behind libtiff's client procedures, and the last message libtiff gave.
struct TiffSession {
  const unsigned char* data = nullptr;
  toff_t size = 0;
  toff_t position = 0;
  TIFF* tiff = nullptr;
  std::string message;

  ~TiffSession() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

TiffSession* SessionOf(thandle_t handle) { return static_cast<TiffSession*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  TiffSession* session = SessionOf(handle);
  if (count <= 0 || session->position >= session->size) return 0;
  const toff_t available = session->size - session->position;
  const toff_t n = std::min<toff_t>(static_cast<toff_t>(count), available);
  std::memcpy(out, session->data + session->position, n);
  session->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TiffSession* session = SessionOf(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = session->position;
  if (whence == SEEK_END) base = session->size;
  // Offsets are unsigned; a "negative" one wraps, which this catches as well.
  if (offset > session->size || base > session->size - offset) {
    if (whence == SEEK_SET) {
      session->position = offset;  // reads from there return nothing
      return offset;
    }
    return static_cast<toff_t>(-1);
  }
  session->position = base + offset;
  return session->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return SessionOf(handle)->size; }

// libtiff reads strips straight from the file's bytes; it never writes to them in read mode.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  TiffSession* session = SessionOf(handle);
  *base = const_cast<unsigned char*>(session->data);
  *size = session->size;
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepMessage(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  static_cast<TiffSession*>(user_data)->message =
      std::string(module != nullptr ? module : "") + ": " + text;
  return 1;  // handled: libtiff prints nothing
}

int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TiffDecoder final : public PictureDecoder {
 public:
  TiffDecoder() {
    // Nothing libtiff says is shown, also from calls made before a file is open.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  }

  const char* Name() const override { return "TIFF"; }

  ProbeResult Probe(std::span<const unsigned char> file, const PictureLimits& limits) override {
    Release();
    ClearFailure();
    // A TIFF file starts "II*\0" or "MM\0*" (or 43 for BigTIFF); anything else is not opened.
    if (file.size() < 8 || !((file[0] == 'I' && file[1] == 'I') || (file[0] == 'M' && file[1] == 'M'))) {
      SetFailure("no TIFF header");
      return ProbeResult::kReject;
    }
    auto session = std::make_unique<TiffSession>();
    session->data = file.data();
    session->size = file.size();

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return ProbeResult::kReject;
    // No single allocation of libtiff's may exceed what a picture within the limits needs.
    // The pixel count is capped first so the product cannot overflow.
    const std::int64_t pixels = std::clamp<std::int64_t>(limits.max_pixels, 0, 1LL << 26);
    const std::int64_t most = std::clamp<std::int64_t>(pixels * 16, 16 << 20, 1LL << 30);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(most));
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepMessage, session.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
    session->tiff = TIFFClientOpenExt("memory", "r", session.get(), ReadProc, WriteProc, SeekProc,
                                      CloseProc, SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (session->tiff == nullptr) {
      SetFailure(session->message.empty() ? "libtiff cannot open it" : session->message);
      return ProbeResult::kReject;
    }

    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(session->tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(session->tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(session->tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == kOldStyleJpeg || compression == kDeflateOldCode) {
      SetFailure("compression " + std::to_string(compression) + " not read");
      return ProbeResult::kReject;
    }
    if (!PictureSizeAllowed(width, height, limits)) {
      SetFailure("size " + std::to_string(width) + "x" + std::to_string(height) + " not allowed");
      return ProbeResult::kReject;
    }
    SetPictureSize(static_cast<int>(width), static_cast<int>(height));
    session_ = std::move(session);
    // The raster's values are R | G << 8 | B << 16 | A << 24: Colours once alpha is cleared.
    return ProbeResult::kAcceptAsColours;
  }


  bool Decode(DecodeBuffer buffer) override {
    if (!session_) return false;
    const int width = PictureWidth(), height = PictureHeight();
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    if (buffer.stride != row_bytes) {
      Release();
      return false;
    }
    // The buffer is exactly a width x height raster of 32-bit values, aligned for them.
    auto* raster = reinterpret_cast<std::uint32_t*>(buffer.top);
    session_->message.clear();
    const int read = TIFFReadRGBAImage(session_->tiff, static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height), raster, 0);
    if (!session_->message.empty()) SetFailure(session_->message);
    Release();
    if (read == 0) {
      // Nothing of the raster could be read: no picture rather than a black one.
      if (failure_reason().empty()) SetFailure("TIFFReadRGBAImage failed");
      return false;
    }
    // The raster holds the bottom row first and alpha in the top byte; the buffer wants the top
    // row first and finished Colours.
    for (int y = 0, other = height - 1; y <= other; ++y, --other) {
      std::uint32_t* upper = raster + static_cast<std::size_t>(width) * y;
      std::uint32_t* lower = raster + static_cast<std::size_t>(width) * other;
      for (int x = 0; x < width; ++x) {
        const std::uint32_t value = upper[x];
        upper[x] = lower[x] & 0x00FFFFFFu;
        lower[x] = value & 0x00FFFFFFu;
      }
    }
    return true;
  }

  void Release() override { session_.reset(); }

 private:
  std::unique_ptr<TiffSession> session_;
};

}  // namespace

PictureDecoder& TiffPictureDecoder() {
  static TiffDecoder decoder;
  return decoder;
}

}  // namespace zarbex
