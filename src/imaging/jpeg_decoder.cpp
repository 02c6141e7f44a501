// JPEG decoder: libjpeg reads the file, in memory or in pieces from disk, and writes rows straight
// into the decode buffer, at full size or at the 1/2, 1/4 or 1/8 it can decode to itself.
#include "imaging/jpeg_decoder.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/file_cursor.h"

namespace zarbex {
namespace {

// Bounds the work a crafted progressive file can cause: every scan walks every block of its
// component, so a file of a few kilobytes with a thousand scans keeps a 100-megapixel decode
// busy for minutes. libjpeg's own progressive script makes at most 18 scans for the colour
// spaces read here (10 for YCbCr), and other encoders stay near that; 32 leaves room for
// hand-written scripts while a file at the budget still decodes in seconds.
constexpr int kMaxScans = 32;

// Bounds the work of a file's scans as a whole: a scan costs at most about the same for every
// sample of the components it codes (a block is 64 samples), so the samples of all scans
// together bound the decode. The costliest scans refine the whole AC band of one component a
// bit at a time: a 100-megapixel 4:4:4 file of such scans takes 13 seconds of processor time
// with 32 scans (3.6 thousand million samples) and 11.7 with 24 (2.8). This allows about 10
// seconds; the files libjpeg's own progressive script writes stay under it up to the picture
// budget (14 samples a pixel for full colour, 24 for CMYK).
constexpr std::int64_t kMaxScanSamples = 2'500'000'000;

// libjpeg-turbo can deliver four bytes a pixel laid out as our Colour values (red in the low
// byte of a 32-bit word), which spares rearranging every sample; plain libjpeg gives RGB.
#ifdef JCS_EXTENSIONS
constexpr J_COLOR_SPACE kColourOutput =
    std::endian::native == std::endian::little ? JCS_EXT_RGBX : JCS_EXT_XBGR;
#else
constexpr J_COLOR_SPACE kColourOutput = JCS_RGB;
#endif

// Everything libjpeg touches during one load. It is trivially destructible, because libjpeg's
// error exit leaves through longjmp and must not skip a destructor.
struct JpegState {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  // Where input comes from after the first supply: the file read in pieces into `buffer` from
  // `offset` on. A file already in memory is supplied whole at once and `offset` is its end.
  const PictureFile* file;
  unsigned char* buffer;
  std::size_t buffer_size;
  std::uint64_t offset;
  std::jmp_buf jump;
  bool created;
  bool failed;
  bool too_many_scans;
  bool multiple_scans;  // the whole file is read before the first row
  int rows_done;
  char message[JMSG_LENGTH_MAX];
  // The first warning that data was missing or damaged, and the output row libjpeg had reached.
  int damage_code;
  JDIMENSION damage_row;
  char damage[JMSG_LENGTH_MAX];
};

JpegState* StateOf(j_common_ptr cinfo) { return static_cast<JpegState*>(cinfo->client_data); }

[[noreturn]] void LeaveWithError(j_common_ptr cinfo) {
  JpegState* state = StateOf(cinfo);
  (*cinfo->err->format_message)(cinfo, state->message);
  state->failed = true;
  std::longjmp(state->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Warnings after which libjpeg fills in what the file did not give; others (an unknown
// revision, stray bytes between markers) leave the picture whole.
constexpr int kDamageWarnings[] = {JWRN_JPEG_EOF, JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE,
                                   JWRN_MUST_RESYNC, JWRN_ARITH_BAD_CODE};

// libjpeg's warnings and trace messages; only the first damage warning is kept.
void NoteMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  jpeg_error_mgr* error = cinfo->err;
  ++error->num_warnings;
  JpegState* state = StateOf(cinfo);
  if (state->damage_code != 0 || std::find(std::begin(kDamageWarnings), std::end(kDamageWarnings),
                                           error->msg_code) == std::end(kDamageWarnings)) {
    return;
  }
  state->damage_code = error->msg_code;
  state->damage_row = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
  (*error->format_message)(cinfo, state->damage);
}

void CheckScanCount(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    JpegState* state = StateOf(cinfo);
    state->too_many_scans = true;
    state->failed = true;
    std::longjmp(state->jump, 1);
  }
}

// Reads of a file on disk go this far at a time.
constexpr std::size_t kInputPiece = 64 * 1024;

// The next piece of the file. A request past its end means the file ended early, which is
// reported as libjpeg's premature-end warning and answered with an end-of-image marker so the
// decoder completes the picture.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean SupplyInput(j_decompress_ptr cinfo) {
  JpegState* state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
  const std::size_t got =
      state->buffer == nullptr ? 0
                               : state->file->ReadAt(state->offset, state->buffer,
                                                     state->buffer_size);
  if (got != 0) {
    state->offset += got;
    cinfo->src->next_input_byte = state->buffer;
    cinfo->src->bytes_in_buffer = got;
    return TRUE;
  }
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
    // The rest of the skip lies in the part of the file not yet read.
    StateOf(reinterpret_cast<j_common_ptr>(cinfo))->offset +=
        static_cast<unsigned long>(count) - source->bytes_in_buffer;
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    return;
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

struct StateDeleter {
  void operator()(JpegState* state) const {
    if (state->created) jpeg_destroy_decompress(&state->cinfo);
    delete state;
  }
};
using StatePtr = std::unique_ptr<JpegState, StateDeleter>;

// Creates the decompressor over the file, its first `size` bytes supplied from `data`, and reads
// the header. False when libjpeg raised an error. One of the three places where libjpeg may
// longjmp back; its locals are plain values.
bool ReadHeader(JpegState* state, const unsigned char* data, std::size_t size,
                long memory_limit) {
  jpeg_decompress_struct* cinfo = &state->cinfo;
  cinfo->err = jpeg_std_error(&state->error);
  state->error.error_exit = LeaveWithError;
  state->error.output_message = IgnoreMessage;
  state->error.emit_message = NoteMessage;
  if (setjmp(state->jump)) return false;

  // Creation keeps client_data, which the error exit needs; destroying is safe even when
  // creation fails part-way, as the struct starts zeroed.
  cinfo->client_data = state;
  state->created = true;
  jpeg_create_decompress(cinfo);
  // Past this libjpeg refuses to allocate (it has no backing store to spill into).
  cinfo->mem->max_memory_to_use = memory_limit;
  state->progress.progress_monitor = CheckScanCount;
  cinfo->progress = &state->progress;

  state->source.next_input_byte = data;
  state->source.bytes_in_buffer = size;
  state->source.init_source = InitSource;
  state->source.fill_input_buffer = SupplyInput;
  state->source.skip_input_data = SkipInput;
  state->source.resync_to_restart = jpeg_resync_to_restart;
  state->source.term_source = TermSource;
  cinfo->src = &state->source;

  return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

// Starts decompression; a progressive file is read whole here. False when libjpeg raised an
// error or the file has too many scans.
bool StartDecompress(JpegState* state) {
  if (setjmp(state->jump)) return false;
  jpeg_start_decompress(&state->cinfo);
  state->multiple_scans = jpeg_has_multiple_scans(&state->cinfo) != 0;
  return true;
}

struct ScanWork {
  int scans = 0;
  std::int64_t samples = 0;  // of every scan's components together
};

// Counts the file's scans and their samples from the scan headers, before any is decoded. The
// markers are found as libjpeg finds them: after a segment, or within a scan's coded data, the
// next marker is the next 0xFF followed by a byte other than 0xFF (fill), 0 (a stuffed 0xFF) or
// a restart marker, and the image ends at its first end-of-image marker.
ScanWork MeasureScans(const PictureFile& file, const jpeg_decompress_struct& cinfo) {
  ScanWork work;
  FileCursor in(file, 0);
  if (!in.ready()) return work;
  for (;;) {
    int code = 0;
    do {
      if (!in.SkipPast(0xFF)) return work;
      do {
        code = in.Next();
      } while (code == 0xFF);
    } while (code == 0);
    if (code < 0 || code == 0xD9) return work;          // end of file or of the image
    if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no length
    const unsigned char* length_bytes = in.Take(2);
    if (length_bytes == nullptr) return work;
    const int length = length_bytes[0] << 8 | length_bytes[1];
    if (length < 2) return work;
    if (code != 0xDA) {
      in.Skip(static_cast<std::uint64_t>(length - 2));
      continue;
    }
    ++work.scans;
    const int count = in.Next();
    if (count < 0) return work;
    for (int i = 0; i < count; ++i) {
      const unsigned char* selector = in.Take(2);
      if (selector == nullptr) return work;
      for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        if (component.component_id == selector[0]) {
          work.samples += std::int64_t{component.width_in_blocks} * component.height_in_blocks *
                          DCTSIZE2;
          break;
        }
      }
    }
    in.Skip(static_cast<std::uint64_t>(std::max(0, length - 3 - 2 * count)));
  }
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
void ReadRows(JpegState* state, unsigned char* top, std::size_t stride) {
  jpeg_decompress_struct* cinfo = &state->cinfo;
  if (setjmp(state->jump)) return;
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
    ++state->rows_done;
  }
  jpeg_finish_decompress(cinfo);
}

// What went wrong, in words for the user.
std::string Reason(const JpegState& state) {
  if (state.too_many_scans) {
    return "unsupported JPEG: more than " + std::to_string(kMaxScans) + " progressive scans";
  }
  const int code = state.error.msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    return "the JPEG needs more memory than the picture budget allows (--max-pixels)";
  }
  // Valid files that use what this libjpeg does not do.
  static constexpr int kUnsupported[] = {JERR_ARITH_NOTIMPL,  JERR_BAD_PRECISION,
                                         JERR_CCIR601_NOTIMPL, JERR_CONVERSION_NOTIMPL,
                                         JERR_IMAGE_TOO_BIG,  JERR_NOT_COMPILED,
                                         JERR_NOTIMPL};
  if (std::find(std::begin(kUnsupported), std::end(kUnsupported), code) != std::end(kUnsupported)) {
    return "unsupported JPEG: " + AsPhrase(state.message);
  }
  return DamagedData(state.message);
}

// What the session reads from; declared before the libjpeg state, which points into it, so it
// is released after the state.
struct JpegInput {
  PictureFile file;
  std::unique_ptr<unsigned char[]> buffer;
};

// What libjpeg holds for a file of several scans: every coefficient of every component, in
// whole MCUs, whatever size it decodes to. A file of one scan needs a few rows of blocks.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode && cinfo.comps_in_scan == cinfo.num_components) return 0;
  std::int64_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    const auto round_up = [](std::int64_t n, std::int64_t step) {
      return step > 0 ? (n + step - 1) / step * step : n;
    };
    bytes += round_up(component.width_in_blocks, component.h_samp_factor) *
             round_up(component.height_in_blocks, component.v_samp_factor) *
             std::int64_t{sizeof(JBLOCK)};
  }
  return bytes;
}

class JpegSession final : public DecodeSession {
 public:
  JpegSession(std::unique_ptr<JpegInput> input, StatePtr state, SampleLayout layout)
      : DecodeSession(static_cast<int>(state->cinfo.image_width),
                      static_cast<int>(state->cinfo.image_height), layout),
        input_(std::move(input)),
        state_(std::move(state)),
        coefficient_bytes_(CoefficientBytes(state_->cinfo)) {}

  Reducing reducing() const override { return Reducing::kScaledDecode; }

  std::int64_t working_bytes() const override { return coefficient_bytes_; }

  void SetScale(int factor) override {
    state_->cinfo.scale_num = 1;
    state_->cinfo.scale_denom = static_cast<unsigned>(factor);
  }

  bool Decode(DecodeBuffer buffer) override {
    if (!StartDecompress(state_.get())) {
      SetFailure(Reason(*state_));
      return false;
    }
    ReadRows(state_.get(), buffer.top, buffer.stride);
    if (!state_->failed) {
      NoteDamage();
      return true;
    }
    SetFailure(state_->rows_done > 0 && !state_->too_many_scans
                   ? DamagedAfterRow(PictureRow(state_->rows_done), height(), "the rest is black",
                                     state_->message)
                   : Reason(*state_));
    // A row libjpeg was writing when it failed is not trusted: everything from it on is black.
    for (auto y = static_cast<JDIMENSION>(state_->rows_done); y < state_->cinfo.output_height; ++y) {
      std::memset(buffer.top + buffer.stride * y, 0, buffer.stride);
    }
    return state_->rows_done > 0;
  }

 private:
  // What libjpeg filled in: rows it had not delivered when the data ran out or went wrong, or,
  // for a file of several scans read before any row, the scans after the damage.
  void NoteDamage() {
    const JpegState& state = *state_;
    if (state.damage_code == 0) return;
    if (state.damage_row == 0 && state.multiple_scans) {
      SetFailure("damaged data: the picture is incomplete (" + AsPhrase(state.damage) + ")");
    } else if (state.damage_row < state.cinfo.output_height) {
      SetFailure(DamagedAfterRow(PictureRow(static_cast<int>(state.damage_row)), height(),
                                 "the rest is filled in", state.damage));
    }
  }

  // An output row of a reduced decode as a row of the picture.
  int PictureRow(int row) const {
    const auto output_height = static_cast<std::int64_t>(state_->cinfo.output_height);
    return static_cast<int>(std::int64_t{row} * height() / std::max<std::int64_t>(output_height, 1));
  }

  std::unique_ptr<JpegInput> input_;
  StatePtr state_;
  std::int64_t coefficient_bytes_;
};

class JpegDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "JPEG"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& file, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> head = file.head();
    if (head.size() < 2 || head[0] != 0xFF || head[1] != 0xD8) return nullptr;
    auto input = std::unique_ptr<JpegInput>(new (std::nothrow) JpegInput{file, nullptr});
    StatePtr state(new (std::nothrow) JpegState{});
    if (!input || !state) {
      why = "not enough memory";
      return nullptr;
    }
    // A file in memory is supplied whole; one on disk a piece at a time.
    std::span<const unsigned char> first;
    std::string unused;
    if (file.in_memory()) {
      first = file.Whole(unused);
    } else {
      input->buffer.reset(new (std::nothrow) unsigned char[kInputPiece]);
      if (!input->buffer) {
        why = "not enough memory";
        return nullptr;
      }
    }
    state->file = &input->file;
    state->buffer = input->buffer.get();
    state->buffer_size = input->buffer ? kInputPiece : 0;
    state->offset = first.size();
    // The limit is a long, which is only 32 bits on Windows.
    const long memory_limit = static_cast<long>(std::min<std::int64_t>(
        LibraryMemoryCap(limits), std::numeric_limits<long>::max()));
    if (!ReadHeader(state.get(), first.data(), first.size(), memory_limit)) {
      why = Reason(*state);
      return nullptr;
    }
    jpeg_decompress_struct& cinfo = state->cinfo;
    why = PictureSizeRefusal(cinfo.image_width, cinfo.image_height, limits);
    if (!why.empty()) return nullptr;
    // A file of more than one scan is decoded whole before its first row, so its scans are
    // counted before that work begins; a file of one scan has no more to count.
    if (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components) {
      const ScanWork work = MeasureScans(file, cinfo);
      if (work.scans > kMaxScans) {
        why = "unsupported JPEG: more than " + std::to_string(kMaxScans) + " progressive scans";
        return nullptr;
      }
      if (work.samples > kMaxScanSamples) {
        why = "the JPEG's " + std::to_string(work.scans) +
              " scans would take more than about 10 seconds to decode, beyond the time budget";
        return nullptr;
      }
    }
    cinfo.dct_method = JDCT_ISLOW;
    switch (cinfo.jpeg_color_space) {
      case JCS_GRAYSCALE:
      case JCS_YCbCr:
      case JCS_RGB: cinfo.out_color_space = kColourOutput; break;
      case JCS_CMYK:
      case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
      default:
        // Other component counts would not fit three or four samples a pixel.
        why = "unsupported JPEG: " + std::to_string(cinfo.num_components) + " colour components";
        return nullptr;
    }
    const bool as_colours = kColourOutput != JCS_RGB && cinfo.out_color_space != JCS_CMYK;
    const SampleLayout layout = as_colours ? SampleLayout::kColours : SampleLayout::kBgr;
    return std::make_unique<JpegSession>(std::move(input), std::move(state), layout);
  }
};

}  // namespace

const PictureDecoder& JpegPictureDecoder() {
  static const JpegDecoder decoder;
  return decoder;
}

}  // namespace zarbex
