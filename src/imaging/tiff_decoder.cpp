// TIFF decoder: libtiff reads the file, in memory or in pieces from disk; its RGBA reader fills the
// image's own store, or a band of rows at a time for a reduced load.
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
// The name libtiff knows the in-memory file by; it uses it as the source of some messages.
constexpr char kClientName[] = "memory";

// A band read for a reduced load holds at most this much; a file whose strips or tiles are
// taller is read whole instead, as libtiff would decode each strip again for every band in it.
constexpr std::size_t kMaxBandBytes = 16u << 20;

// The file behind libtiff's client procedures, and the last error libtiff gave. Nothing here
// may throw: libtiff calls back into it from C frames.
struct TiffState {
  explicit TiffState(const PictureFile& source) : file(source), size(source.size()) {}

  PictureFile file;
  toff_t size = 0;
  toff_t position = 0;
  TIFF* tiff = nullptr;
  char message[256] = {};

  ~TiffState() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

TiffState* StateOf(thandle_t handle) { return static_cast<TiffState*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  TiffState* state = StateOf(handle);
  if (count <= 0 || state->position >= state->size) return 0;
  const toff_t available = state->size - state->position;
  const toff_t n = std::min<toff_t>(static_cast<toff_t>(count), available);
  const std::size_t got = state->file.ReadAt(state->position, static_cast<unsigned char*>(out),
                                             static_cast<std::size_t>(n));
  state->position += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TiffState* state = StateOf(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = state->position;
  if (whence == SEEK_END) base = state->size;
  // Offsets are unsigned; a "negative" one wraps, which this catches as well.
  if (offset > state->size || base > state->size - offset) {
    if (whence == SEEK_SET) {
      state->position = offset;  // reads from there return nothing
      return offset;
    }
    return static_cast<toff_t>(-1);
  }
  state->position = base + offset;
  return state->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return StateOf(handle)->size; }

// libtiff reads strips straight from the bytes of a file in memory; it never writes to them in
// read mode. A file on disk is read through ReadProc instead.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  TiffState* state = StateOf(handle);
  if (!state->file.in_memory()) return 0;
  std::string unused;
  *base = const_cast<unsigned char*>(state->file.Whole(unused).data());
  *size = state->size;
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
  TiffState* state = static_cast<TiffState*>(user_data);
  char text[sizeof state->message];
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  const bool named = module != nullptr && module[0] != '\0' && std::strcmp(module, kClientName) != 0;
  if (std::snprintf(state->message, sizeof state->message, "%s%s%s", named ? module : "",
                    named ? ": " : "", text) < 0) {
    state->message[0] = '\0';
  }
  return 1;  // handled: libtiff prints nothing
}

int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TiffSession final : public DecodeSession {
 public:
  // `band_rows` is the height of the picture's strips or tiles when it may be read a band at a
  // time, 0 when only whole.
  TiffSession(std::unique_ptr<TiffState> state, int width, int height, int band_rows)
      : DecodeSession(width, height, SampleLayout::kColours),
        state_(std::move(state)),
        band_rows_(band_rows) {}

  Reducing reducing() const override {
    return band_rows_ > 0 ? Reducing::kRows : Reducing::kNone;
  }

  bool Decode(DecodeBuffer buffer) override {
    const std::size_t row_bytes = static_cast<std::size_t>(width()) * 4;
    if (buffer.stride != row_bytes) return false;
    // The buffer is exactly a width x height raster of 32-bit values, aligned for them.
    auto* raster = reinterpret_cast<std::uint32_t*>(buffer.top);
    if (!ReadyToRead()) return false;
    // Bottom row first; stop-on-error off, so damaged strips leave what libtiff made of them.
    const int read = TIFFReadRGBAImage(state_->tiff, static_cast<std::uint32_t>(width()),
                                       static_cast<std::uint32_t>(height()), raster, 0);
    if (!Finished(read != 0)) return false;
    // The raster holds the bottom row first and alpha in the top byte; the buffer wants the top
    // row first and finished Colours.
    for (int y = 0, other = height() - 1; y <= other; ++y, --other) {
      std::uint32_t* upper = raster + static_cast<std::size_t>(width()) * y;
      std::uint32_t* lower = raster + static_cast<std::size_t>(width()) * other;
      for (int x = 0; x < width(); ++x) {
        const std::uint32_t value = upper[x];
        upper[x] = lower[x] & 0x00FFFFFFu;
        lower[x] = value & 0x00FFFFFFu;
      }
    }
    return true;
  }

  // The same reader a band of whole strips or tiles at a time, asked for the top row first.
  bool DecodeRows(RowSink& sink) override {
    if (band_rows_ <= 0 || !ReadyToRead()) return false;
    const std::size_t band_pixels = static_cast<std::size_t>(width()) * band_rows_;
    std::unique_ptr<std::uint32_t[]> band(new (std::nothrow) std::uint32_t[band_pixels]);
    char refusal[1024] = {};
    TIFFRGBAImage image;
    if (!band || !TIFFRGBAImageBegin(&image, state_->tiff, 0, refusal)) {
      SetFailure(band ? "unsupported TIFF: " + AsPhrase(refusal) : "not enough memory");
      return false;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    bool any = false;
    for (int top = 0; top < height(); top += band_rows_) {
      const int rows = std::min(band_rows_, height() - top);
      std::fill_n(band.get(), static_cast<std::size_t>(width()) * rows, 0u);
      image.row_offset = top;
      image.col_offset = 0;
      any = TIFFRGBAImageGet(&image, band.get(), static_cast<std::uint32_t>(width()),
                             static_cast<std::uint32_t>(rows)) != 0 || any;
      for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = band.get() + static_cast<std::size_t>(width()) * y;
        for (int x = 0; x < width(); ++x) row[x] &= 0x00FFFFFFu;
        sink.TakeRow(reinterpret_cast<const unsigned char*>(row));
      }
    }
    TIFFRGBAImageEnd(&image);
    return Finished(any);
  }

 private:
  bool ReadyToRead() {
    char refusal[1024] = {};
    if (!TIFFRGBAImageOK(state_->tiff, refusal)) {
      SetFailure("unsupported TIFF: " + AsPhrase(refusal));
      return false;
    }
    state_->message[0] = '\0';
    return true;
  }

  // Whether there is a picture, after a read that got something or nothing.
  bool Finished(bool read_something) {
    if (state_->message[0] != '\0') SetFailure(DamagedData(state_->message));
    if (read_something) return true;
    // Nothing of the raster could be read: no picture rather than a black one.
    if (failure_reason().empty()) SetFailure("damaged data");
    return false;
  }

  std::unique_ptr<TiffState> state_;
  int band_rows_;
};

// The height of a band of whole strips or tiles, when the picture may be read a band at a
// time: the reader must keep the file's own top-down order, and a band must stay small.
int BandRows(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (orientation != ORIENTATION_TOPLEFT) return 0;
  std::uint32_t rows = 0;
  if (TIFFIsTiled(tiff)) {
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
  }
  rows = std::min(rows, height);
  if (rows == 0 || std::uint64_t{rows} * width * 4 > kMaxBandBytes) return 0;
  return static_cast<int>(rows);
}

class TiffDecoder final : public PictureDecoder {
 public:
  TiffDecoder() {
    // Nothing libtiff says is shown, also from calls made before a file is open.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  }

  const char* Name() const override { return "TIFF"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& source, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> file = source.head();
    // A TIFF file starts "II*\0" or "MM\0*" (43 for BigTIFF); anything else is not opened.
    const bool little = file.size() >= 8 && file[0] == 'I' && file[1] == 'I' && file[3] == 0 &&
                        (file[2] == 42 || file[2] == 43);
    const bool big = file.size() >= 8 && file[0] == 'M' && file[1] == 'M' && file[2] == 0 &&
                     (file[3] == 42 || file[3] == 43);
    if (!little && !big) return nullptr;
    auto state = std::make_unique<TiffState>(source);

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
      why = "not enough memory";
      return nullptr;
    }
    // No single allocation of libtiff's may exceed what a picture within the budget needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(LibraryMemoryCap(limits)));
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, state.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
    state->tiff = TIFFClientOpenExt(kClientName, "r", state.get(), ReadProc, WriteProc, SeekProc,
                                    CloseProc, SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (state->tiff == nullptr) {
      why = DamagedData(state->message);
      return nullptr;
    }

    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(state->tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(state->tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(state->tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == kOldStyleJpeg || compression == kDeflateOldCode) {
      why = "unsupported TIFF: compression " + std::to_string(compression);
      return nullptr;
    }
    why = PictureSizeRefusal(width, height, limits);
    if (!why.empty()) return nullptr;
    // The raster's values are R | G << 8 | B << 16 | A << 24: Colours once alpha is cleared.
    const int band_rows = BandRows(state->tiff, width, height);
    return std::make_unique<TiffSession>(std::move(state), static_cast<int>(width),
                                         static_cast<int>(height), band_rows);
  }
};

}  // namespace

const PictureDecoder& TiffPictureDecoder() {
  static const TiffDecoder decoder;
  return decoder;
}

}  // namespace zarbex
