// TIFF decoder: libtiff reads the file, in memory or in pieces from disk; its RGBA reader fills the
// image's own store, or a band of rows at a time for a reduced load.
#include "imaging/tiff_decoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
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

// Strips that decode to more than this are read a row at a time (see ScanlineReader), in bands
// of about this much for a reduced load.
constexpr std::size_t kScanlineBytes = 4u << 20;

// The file behind libtiff's client procedures, and the last error libtiff gave. Nothing here
// may throw: libtiff calls back into it from C frames.
struct TiffState {
  explicit TiffState(const PictureFile& source) : file(source), size(source.size()) {}

  PictureFile file;
  toff_t size = 0;
  toff_t position = 0;
  TIFF* tiff = nullptr;
  // libtiff's buffer for the raw data of a tile, when it is ours (see UseTileBuffer).
  std::unique_ptr<unsigned char[]> tile_buffer;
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

// Whether a strip or tile gives at least its first row. Asked after libtiff reported damage,
// as its RGBA reader with stop-on-error off fills strips it could not decode from zeros: a file
// in which no strip or tile gives a row has no picture, though the reader made one.
bool AnyRowDecodes(TIFF* tiff) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  const tmsize_t row_bytes = tiled ? TIFFVTileSize(tiff, 1) : TIFFVStripSize(tiff, 1);
  if (row_bytes <= 0) return false;
  std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[row_bytes]);
  if (!row) return true;  // cannot tell: the picture stays
  const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (std::uint32_t i = 0; i < count; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, i, row.get(), row_bytes)
                               : TIFFReadEncodedStrip(tiff, i, row.get(), row_bytes);
    if (got == row_bytes) return true;
  }
  return false;
}

// How the file's stored rows land in a top-first picture: the flips of TIFFReadRGBAImage's own
// orientation handling for a top-left request (orientations 5 to 8 are taken as 1 to 4).
struct Flips {
  bool vertical = false;
  bool horizontal = false;
};

Flips FlipsFor(std::uint16_t orientation) {
  switch (orientation) {
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_RIGHTTOP: return {false, true};
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_RIGHTBOT: return {true, true};
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_LEFTBOT: return {true, false};
    default: return {};
  }
}

// Reads a file of large strips a row at a time: libtiff decodes each row as it is asked for, and
// the RGBA reader's own routine for the file's layout turns it into pixels, so they are those
// TIFFReadRGBAImage gives, which would first decode a whole strip (up to 8 bytes a pixel of the
// picture) into a buffer of its own.
class ScanlineReader {
 public:
  explicit ScanlineReader(TIFF* tiff) : tiff_(tiff) {}
  ~ScanlineReader() {
    if (begun_) TIFFRGBAImageEnd(&image_);
  }
  ScanlineReader(const ScanlineReader&) = delete;
  ScanlineReader& operator=(const ScanlineReader&) = delete;

  // Empty when the rows can be read this way, otherwise why not.
  std::string Begin() {
    char refusal[1024] = {};
    if (!TIFFRGBAImageBegin(&image_, tiff_, 0, refusal)) return "unsupported TIFF: " + AsPhrase(refusal);
    begun_ = true;
    const tmsize_t size = TIFFScanlineSize(tiff_);
    if (!image_.isContig || image_.put.contig == nullptr || size <= 0) return "unsupported TIFF";
    scanline_.reset(new (std::nothrow) unsigned char[size]);
    if (!scanline_) return "not enough memory";
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows_per_strip_);
    rows_per_strip_ = std::max<std::uint32_t>(rows_per_strip_, 1);
    flips_ = FlipsFor(image_.orientation);
    return {};
  }

  Flips flips() const { return flips_; }

  // Stored row `row` as Colours into `out`; false when it cannot be decoded. After a failure the
  // rest of its strip is passed over: libtiff's decoder is lost within it.
  bool Read(std::uint32_t row, std::uint32_t* out) {
    const std::uint32_t strip = row / rows_per_strip_;
    if (strip == failed_strip_) return false;
    if (TIFFReadScanline(tiff_, scanline_.get(), row, 0) < 0) {
      failed_strip_ = strip;
      return false;
    }
    const std::uint32_t width = image_.width;
    (*image_.put.contig)(&image_, out, 0, row, width, 1, 0, 0, scanline_.get());
    if (flips_.horizontal) std::reverse(out, out + width);
    for (std::uint32_t x = 0; x < width; ++x) out[x] &= 0x00FFFFFFu;
    return true;
  }

 private:
  TIFF* tiff_;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  std::unique_ptr<unsigned char[]> scanline_;
  std::uint32_t rows_per_strip_ = 1;
  std::uint32_t failed_strip_ = static_cast<std::uint32_t>(-1);
  Flips flips_;
};

class TiffSession final : public DecodeSession {
 public:
  // `band_rows` is the height of a band of rows when the picture may be read a band at a time,
  // 0 when only whole; `scanlines` says its strips are read a row at a time; `working` is what
  // libtiff holds besides the picture.
  TiffSession(std::unique_ptr<TiffState> state, int width, int height, int band_rows,
              bool scanlines, std::int64_t working)
      : DecodeSession(width, height, SampleLayout::kColours),
        state_(std::move(state)),
        band_rows_(band_rows),
        scanlines_(scanlines),
        working_(working) {}

  Reducing reducing() const override {
    return band_rows_ > 0 ? Reducing::kRows : Reducing::kNone;
  }

  std::int64_t working_bytes() const override { return working_; }

  bool Decode(DecodeBuffer buffer) override {
    const std::size_t row_bytes = static_cast<std::size_t>(width()) * 4;
    if (buffer.stride != row_bytes) return false;
    // The buffer is exactly a width x height raster of 32-bit values, aligned for them.
    auto* raster = reinterpret_cast<std::uint32_t*>(buffer.top);
    if (!ReadyToRead()) return false;
    if (scanlines_) {
      ScanlineReader reader(state_->tiff);
      if (const std::string refusal = reader.Begin(); !refusal.empty()) {
        SetFailure(refusal);
        return false;
      }
      const bool bottom_first = reader.flips().vertical;
      bool any = false;
      for (int row = 0; row < height(); ++row) {
        const int y = bottom_first ? height() - 1 - row : row;
        any = reader.Read(static_cast<std::uint32_t>(row),
                          raster + static_cast<std::size_t>(width()) * y) ||
              any;
      }
      return Finished(any);
    }
    // Bottom row first; stop-on-error off, so damaged strips leave what libtiff made of them.
    const int read = TIFFReadRGBAImage(state_->tiff, static_cast<std::uint32_t>(width()),
                                       static_cast<std::uint32_t>(height()), raster, 0);
    if (!Finished(read != 0 && RowsWereDecoded())) return false;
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

  // The same reader a band of whole strips or tiles at a time, asked for the top row first, or
  // a band of rows of large strips.
  bool DecodeRows(RowSink& sink) override {
    if (band_rows_ <= 0 || !ReadyToRead()) return false;
    const std::size_t band_pixels = static_cast<std::size_t>(width()) * band_rows_;
    std::unique_ptr<std::uint32_t[]> band(new (std::nothrow) std::uint32_t[band_pixels]);
    if (!band) {
      SetFailure("not enough memory");
      return false;
    }
    return scanlines_ ? HandScanlines(sink, band.get()) : HandBands(sink, band.get());
  }

 private:
  bool HandBands(RowSink& sink, std::uint32_t* band) {
    char refusal[1024] = {};
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, state_->tiff, 0, refusal)) {
      SetFailure("unsupported TIFF: " + AsPhrase(refusal));
      return false;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    bool any = false;
    for (int top = 0; top < height(); top += band_rows_) {
      const int rows = std::min(band_rows_, height() - top);
      std::fill_n(band, static_cast<std::size_t>(width()) * rows, 0u);
      image.row_offset = top;
      image.col_offset = 0;
      any = TIFFRGBAImageGet(&image, band, static_cast<std::uint32_t>(width()),
                             static_cast<std::uint32_t>(rows)) != 0 || any;
      for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = band + static_cast<std::size_t>(width()) * y;
        for (int x = 0; x < width(); ++x) row[x] &= 0x00FFFFFFu;
        sink.TakeRow(reinterpret_cast<const unsigned char*>(row));
      }
    }
    TIFFRGBAImageEnd(&image);
    return Finished(any && RowsWereDecoded());
  }

  // Rows go to the sink as they are read; the file's rows are stored top first.
  bool HandScanlines(RowSink& sink, std::uint32_t* row) {
    ScanlineReader reader(state_->tiff);
    if (const std::string refusal = reader.Begin(); !refusal.empty()) {
      SetFailure(refusal);
      return false;
    }
    bool any = false;
    for (int y = 0; y < height(); ++y) {
      if (reader.Read(static_cast<std::uint32_t>(y), row)) {
        any = true;
      } else {
        std::fill_n(row, width(), 0u);
      }
      sink.TakeRow(reinterpret_cast<const unsigned char*>(row));
    }
    return Finished(any);
  }

  bool ReadyToRead() {
    char refusal[1024] = {};
    if (!TIFFRGBAImageOK(state_->tiff, refusal)) {
      SetFailure("unsupported TIFF: " + AsPhrase(refusal));
      return false;
    }
    state_->message[0] = '\0';
    return true;
  }

  // After a read that reported damage, whether any strip or tile gave a row at all.
  bool RowsWereDecoded() {
    if (state_->message[0] == '\0') return true;
    const std::string message = state_->message;
    const bool any = AnyRowDecodes(state_->tiff);
    std::snprintf(state_->message, sizeof state_->message, "%s", message.c_str());
    return any;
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
  bool scanlines_;
  std::int64_t working_;
};

// Whether the file's strips are so large that they are read a row at a time: strips of
// interleaved samples (planar ones would need a row of every plane at once) that are not
// subsampled YCbCr, whose rows come in pairs.
bool ReadsScanlines(TIFF* tiff) {
  if (TIFFIsTiled(tiff)) return false;
  std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  if (planar != PLANARCONFIG_CONTIG && samples != 1) return false;
  if (photometric == PHOTOMETRIC_YCBCR) return false;
  return TIFFStripSize64(tiff) > kScanlineBytes;
}

// The height of a band of whole strips or tiles, when the picture may be read a band at a
// time: the reader must keep the file's own top-down order, and a band must stay small. Large
// strips read a row at a time make bands of any height.
int BandRows(TIFF* tiff, std::uint32_t width, std::uint32_t height, bool scanlines) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (orientation != ORIENTATION_TOPLEFT) return 0;
  if (scanlines) {
    return static_cast<int>(std::clamp<std::uint64_t>(
        kScanlineBytes / (std::uint64_t{width} * 4), 1, height));
  }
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

// What libtiff holds besides the picture: the compressed data of the largest strip or tile, read
// whole (never more than the file), and what it decodes to, a strip or tile of every plane, or
// one row when read a row at a time.
std::int64_t WorkingBytes(TIFF* tiff, std::uint64_t file_size, bool scanlines) {
  std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool tiled = TIFFIsTiled(tiff) != 0;
  std::uint64_t raw = 0;
  if (compression != COMPRESSION_NONE) {
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t i = 0; i < count; ++i) raw = std::max(raw, TIFFGetStrileByteCount(tiff, i));
  }
  // The RGBA reader decodes at most red, green, blue and alpha planes together.
  const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? std::min<std::uint16_t>(samples, 4) : 1;
  const std::uint64_t per_plane = scanlines ? TIFFScanlineSize64(tiff)
                                  : tiled   ? TIFFTileSize64(tiff)
                                            : TIFFStripSize64(tiff);
  constexpr std::uint64_t kBeyondAnyBudget = std::uint64_t{1} << 40;
  return static_cast<std::int64_t>(std::min(raw, file_size) +
                                   std::min(per_plane, kBeyondAnyBudget) * planes);
}

// libtiff's reader of a file that is not mapped rounds its raw-data buffer up to a multiple of
// 1024 bytes, and then refuses an uncompressed tile whose size differs from the buffer's. A
// buffer of our own of exactly one tile, which every tile of such a file fits, avoids that.
bool UseTileBuffer(TiffState& state) {
  TIFF* tiff = state.tiff;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsTiled(tiff) || compression != COMPRESSION_NONE || state.file.in_memory()) return true;
  const tmsize_t size = TIFFTileSize(tiff);
  // A tile larger than the file cannot be read whole from it: the reader refuses it itself.
  if (size <= 0 || static_cast<std::uint64_t>(size) > state.file.size()) return true;
  state.tile_buffer.reset(new (std::nothrow) unsigned char[size]);
  return state.tile_buffer && TIFFReadBufferSetup(tiff, state.tile_buffer.get(), size) != 0;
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
    if (!UseTileBuffer(*state)) {
      why = "not enough memory";
      return nullptr;
    }
    // The raster's values are R | G << 8 | B << 16 | A << 24: Colours once alpha is cleared.
    const bool scanlines = ReadsScanlines(state->tiff);
    const int band_rows = BandRows(state->tiff, width, height, scanlines);
    const std::int64_t working = WorkingBytes(state->tiff, source.size(), scanlines);
    return std::make_unique<TiffSession>(std::move(state), static_cast<int>(width),
                                         static_cast<int>(height), band_rows, scanlines, working);
  }
};

}  // namespace

const PictureDecoder& TiffPictureDecoder() {
  static const TiffDecoder decoder;
  return decoder;
}

}  // namespace zarbex
