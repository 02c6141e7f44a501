// JPEG decoder: libjpeg reads the in-memory file and writes rows straight into the decode buffer.
#include "imaging/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace zarbex {
namespace {

// Bounds the work a crafted progressive file can cause; real files have a dozen scans or so.
constexpr int kMaxScans = 1000;

constexpr std::int64_t kLargestPicture =
    std::int64_t{RasterImage::kMaxDimension} * RasterImage::kMaxDimension;

// Everything libjpeg touches during one load. It is trivially destructible, because libjpeg's
// error exit leaves through longjmp and must not skip a destructor.
// libjpeg-turbo can deliver four bytes a pixel laid out as our Colour values (red in the low
// byte of a 32-bit word), which spares rearranging every sample; plain libjpeg gives RGB.
#ifdef JCS_EXTENSIONS
constexpr J_COLOR_SPACE kColourOutput =
    std::endian::native == std::endian::little ? JCS_EXT_RGBX : JCS_EXT_XBGR;
#else
constexpr J_COLOR_SPACE kColourOutput = JCS_RGB;
#endif

struct JpegSession {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool created;
  bool failed;
  int rows_done;
  char message[JMSG_LENGTH_MAX];
};

JpegSession* SessionOf(j_common_ptr cinfo) { return static_cast<JpegSession*>(cinfo->client_data); }

[[noreturn]] void LeaveWithError(j_common_ptr cinfo) {
  JpegSession* session = SessionOf(cinfo);
  (*cinfo->err->format_message)(cinfo, session->message);
  session->failed = true;
  std::longjmp(session->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

void CheckScanCount(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    JpegSession* session = SessionOf(cinfo);
    std::snprintf(session->message, sizeof session->message, "more than %d scans", kMaxScans);
    session->failed = true;
    std::longjmp(session->jump, 1);
  }
}

// The whole file is supplied at once; a request for more means the file ended early, which is
// reported as libjpeg's premature-end warning and answered with an end-of-image marker so the
// decoder completes the picture.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean SupplyEndOfImage(j_decompress_ptr cinfo) {
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;  // the next read meets the end of the file
    return;
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

struct SessionDeleter {
  void operator()(JpegSession* session) const {
    if (session->created) jpeg_destroy_decompress(&session->cinfo);
    delete session;
  }
};
using SessionPtr = std::unique_ptr<JpegSession, SessionDeleter>;

enum class Opened { kFailed, kUnsupported, kOk };

// Reads the header and starts decompression. The only place besides ReadRows where libjpeg may
// longjmp back; its locals are plain values.
Opened OpenDecompressor(JpegSession* session, const unsigned char* data, std::size_t size,
                        long memory_limit, const PictureLimits* limits) {
  jpeg_decompress_struct* cinfo = &session->cinfo;
  cinfo->err = jpeg_std_error(&session->error);
  session->error.error_exit = LeaveWithError;
  session->error.output_message = IgnoreMessage;
  if (setjmp(session->jump)) return Opened::kFailed;

  // Creation keeps client_data, which the error exit needs; destroying is safe even when
  // creation fails part-way, as the struct starts zeroed.
  cinfo->client_data = session;
  session->created = true;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = memory_limit;
  session->progress.progress_monitor = CheckScanCount;
  cinfo->progress = &session->progress;

  session->source.next_input_byte = data;
  session->source.bytes_in_buffer = size;
  session->source.init_source = InitSource;
  session->source.fill_input_buffer = SupplyEndOfImage;
  session->source.skip_input_data = SkipInput;
  session->source.resync_to_restart = jpeg_resync_to_restart;
  session->source.term_source = TermSource;
  cinfo->src = &session->source;

  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return Opened::kFailed;
  if (!PictureSizeAllowed(cinfo->image_width, cinfo->image_height, *limits)) {
    std::snprintf(session->message, sizeof session->message, "size %ux%u not allowed",
                  cinfo->image_width, cinfo->image_height);
    return Opened::kUnsupported;
  }
  cinfo->dct_method = JDCT_ISLOW;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: cinfo->out_color_space = kColourOutput; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default:
      // Other component counts would not fit three or four samples a pixel.
      std::snprintf(session->message, sizeof session->message, "%d components not supported",
                    cinfo->num_components);
      return Opened::kUnsupported;
  }
  jpeg_start_decompress(cinfo);
  return Opened::kOk;
}

// Adobe files store CMYK inverted; this is the usual (255 - C)(255 - K) / 255 on the stored,
// inverted values, rounded as 8-bit multiply-divide-by-255 does.
unsigned char FromInvertedInk(unsigned stored_ink, unsigned stored_black) {
  const unsigned ink = 255 - stored_ink;
  const unsigned t = ink * stored_black + 128;
  return static_cast<unsigned char>(stored_black - (((t >> 8) + t) >> 8));
}

// Reads every scanline into its buffer row and rearranges it to blue, green, red. Returns when
// the picture is complete or libjpeg raised an error; rows_done counts the complete rows.
void ReadRows(JpegSession* session, unsigned char* top, std::size_t stride) {
  jpeg_decompress_struct* cinfo = &session->cinfo;
  if (setjmp(session->jump)) return;
  const JDIMENSION width = cinfo->output_width;
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  while (cinfo->output_scanline < cinfo->output_height) {
    unsigned char* row = top + stride * cinfo->output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return;
    if (cmyk) {
      // Four samples in, three out: walking forward, every write lands on bytes already read.
      for (JDIMENSION x = 0; x < width; ++x) {
        const unsigned char* in = row + 4 * x;
        const unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        unsigned char* out = row + 3 * x;
        out[0] = FromInvertedInk(y, k);
        out[1] = FromInvertedInk(m, k);
        out[2] = FromInvertedInk(c, k);
      }
    } else if (kColourOutput == JCS_RGB) {
      for (JDIMENSION x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    } else {
      // The fourth byte libjpeg fills is the Colour's top byte, which must be zero.
      auto* colours = reinterpret_cast<Colour*>(row);
      for (JDIMENSION x = 0; x < width; ++x) colours[x] &= 0x00FFFFFFu;
    }
    ++session->rows_done;
  }
  jpeg_finish_decompress(cinfo);
}

class JpegDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "JPEG"; }

  ProbeResult Probe(std::span<const unsigned char> file, const PictureLimits& limits) override {
    Release();
    ClearFailure();
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) {
      SetFailure("no start-of-image marker");
      return ProbeResult::kReject;
    }
    SessionPtr session(new (std::nothrow) JpegSession{});
    if (!session) return ProbeResult::kReject;
    // Progressive files keep every coefficient in memory: about two bytes a sample. The pixel
    // count is capped first so the product cannot overflow, and the limit is a long, which is
    // only 32 bits on Windows.
    const std::int64_t pixels = std::clamp<std::int64_t>(limits.max_pixels, 0, kLargestPicture);
    const std::int64_t memory_limit = pixels * 8 + (16 << 20);
    const Opened opened = OpenDecompressor(
        session.get(), file.data(), file.size(),
        static_cast<long>(std::min<std::int64_t>(memory_limit, std::numeric_limits<long>::max())),
        &limits);
    if (opened != Opened::kOk) {
      SetFailure(session->message[0] != '\0' ? session->message : "header not readable");
      return ProbeResult::kReject;
    }
    SetPictureSize(static_cast<int>(session->cinfo.output_width),
                   static_cast<int>(session->cinfo.output_height));
    const bool as_colours = kColourOutput != JCS_RGB && session->cinfo.out_color_space != JCS_CMYK;
    session_ = std::move(session);
    return as_colours ? ProbeResult::kAcceptAsColours : ProbeResult::kAccept;
  }


  bool Decode(DecodeBuffer buffer) override {
    if (!session_) return false;
    session_->failed = false;
    session_->message[0] = '\0';
    ReadRows(session_.get(), buffer.top, buffer.stride);
    if (session_->failed) {
      SetFailure(session_->message);
      // A row libjpeg was writing when it failed is not trusted: everything from it on is black.
      for (int y = session_->rows_done; y < PictureHeight(); ++y) {
        std::memset(buffer.top + buffer.stride * y, 0, buffer.stride);
      }
    }
    Release();
    return true;
  }

  void Release() override { session_.reset(); }

 private:
  SessionPtr session_;
};

}  // namespace

PictureDecoder& JpegPictureDecoder() {
  static JpegDecoder decoder;
  return decoder;
}

}  // namespace zarbex
