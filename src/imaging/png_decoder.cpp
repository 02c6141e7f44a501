// PNG decoder: libpng reads the file, in memory or in pieces from disk, and writes rows straight
// into the decode buffer, or hands them over one at a time for a reduced load.
#include "imaging/png_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

namespace zarbex {
namespace {

// libpng's state for one load. Trivially destructible, because libpng's error exit leaves
// through longjmp and must not skip a destructor.
struct PngState {
  png_structp png;
  png_infop info;
  const PictureFile* file;
  std::uint64_t offset;
  std::size_t memory_left;  // what libpng may still allocate for this load
  png_uint_32 width;
  png_uint_32 height;
  int bit_depth;
  int colour_type;
  int interlace;
  bool failed;
  png_uint_32 rows_done;
  char message[160];
};

// Each block libpng allocates carries its size in front, so that freeing it gives the size
// back to the load's allowance.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

png_voidp AllocateCounted(png_structp png, png_alloc_size_t size) {
  auto* state = static_cast<PngState*>(png_get_mem_ptr(png));
  if (size > state->memory_left) return nullptr;  // libpng reports it as out of memory
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  state->memory_left -= size;
  return block + kBlockHeader;
}

void FreeCounted(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  auto* state = static_cast<PngState*>(png_get_mem_ptr(png));
  unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  png_alloc_size_t size;
  std::memcpy(&size, block, sizeof size);
  state->memory_left += size;
  std::free(block);
}

[[noreturn]] void LeaveWithError(png_structp png, png_const_charp text) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", text != nullptr ? text : "");
  state->failed = true;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep out, std::size_t count) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (state->file->ReadAt(state->offset, out, count) != count) png_error(png, "file ends early");
  state->offset += count;
}

struct StateDeleter {
  void operator()(PngState* state) const {
    // The allocator reaches the state, so the state goes last.
    if (state->png != nullptr) {
      png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr, nullptr);
    }
    delete state;
  }
};
using StatePtr = std::unique_ptr<PngState, StateDeleter>;

// Ancillary chunks that play no part in the pixels we deliver. Skipping them keeps libpng from
// storing or inflating any of their contents, which a hostile file can make large.
constexpr png_byte kUnusedChunks[] = {
    'i', 'C', 'C', 'P', '\0', 'i', 'T', 'X', 't', '\0', 's', 'P', 'L', 'T', '\0',
    't', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'e', 'X', 'I', 'f', '\0',
};

// Reads the chunks before the image data. False when libpng raised an error.
bool ReadHeader(PngState* state) {
  if (setjmp(png_jmpbuf(state->png))) return false;
  // The picture budget, not libpng, decides what size is too large.
  png_set_user_limits(state->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(state->png, 8u << 20);
  png_set_keep_unknown_chunks(state->png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                              sizeof kUnusedChunks / 5);
  png_set_read_fn(state->png, state, ReadFromFile);
  png_set_sig_bytes(state->png, 8);
  png_read_info(state->png, state->info);
  png_get_IHDR(state->png, state->info, &state->width, &state->height, &state->bit_depth,
               &state->colour_type, &state->interlace, nullptr, nullptr);
  return true;
}

// Requests 8-bit samples, blue, green, red (and alpha) or in the file's own order; the number of
// passes, or 0 when the rows would not come out as `samples` samples a pixel in at most `stride`
// bytes. Called only from a function that has set libpng's jump.
int RequestSamples(PngState* state, std::size_t stride, int samples, bool bgr) {
  png_structp png = state->png;
  png_infop info = state->info;
  switch (state->colour_type) {
    case PNG_COLOR_TYPE_PALETTE:
      png_set_palette_to_rgb(png);
      png_set_strip_alpha(png);  // a transparency chunk never adds alpha
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (state->bit_depth < 8) {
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
  if (bgr) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != samples || png_get_rowbytes(png, info) > stride) {
    std::snprintf(state->message, sizeof state->message, "unexpected row layout");
    state->failed = true;
    return 0;
  }
  return passes;
}

// Reads every pass, row by row, into the buffer rows of the same number, so later passes of an
// interlaced file complete earlier ones in place. Returns at the end or at libpng's first error;
// rows_done counts the rows read.
void ReadRows(PngState* state, unsigned char* top, std::size_t stride, int samples) {
  if (setjmp(png_jmpbuf(state->png))) return;
  const int passes = RequestSamples(state, stride, samples, true);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < state->height; ++y) {
      png_bytep row = top + stride * y;
      png_read_rows(state->png, &row, nullptr, 1);
      ++state->rows_done;
    }
  }
}

// The same for a file without interlacing, each row read into `row` in the file's own order and
// handed to the sink.
void HandRows(PngState* state, unsigned char* row, std::size_t row_bytes, int samples,
              RowSink* sink) {
  if (setjmp(png_jmpbuf(state->png))) return;
  if (RequestSamples(state, row_bytes, samples, false) != 1) return;
  for (png_uint_32 y = 0; y < state->height; ++y) {
    png_read_row(state->png, row, nullptr);
    ++state->rows_done;
    sink->TakeRow(row);
  }
}

class PngSession final : public DecodeSession {
 public:
  PngSession(std::unique_ptr<PictureFile> file, StatePtr state, SampleLayout layout)
      : DecodeSession(static_cast<int>(state->width), static_cast<int>(state->height), layout),
        file_(std::move(file)),
        state_(std::move(state)) {}

  // An interlaced file completes its rows only in the last pass.
  Reducing reducing() const override {
    return state_->interlace == PNG_INTERLACE_NONE ? Reducing::kRows : Reducing::kNone;
  }

  SampleLayout row_layout() const override {
    return layout() == SampleLayout::kBgra ? SampleLayout::kRgba : SampleLayout::kRgb;
  }

  bool Decode(DecodeBuffer buffer) override {
    ReadRows(state_.get(), buffer.top, buffer.stride, samples());
    return Finished();
  }

  bool DecodeRows(RowSink& sink) override {
    const std::size_t row_bytes = static_cast<std::size_t>(width()) * samples();
    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[row_bytes]);
    if (!row) {
      SetFailure("not enough memory");
      return false;
    }
    HandRows(state_.get(), row.get(), row_bytes, samples(), &sink);
    return Finished();
  }

 private:
  int samples() const { return layout() == SampleLayout::kBgra ? 4 : 3; }

  bool Finished() {
    if (!state_->failed) return true;
    // Rows of a file without interlacing come whole, in order; an interlaced file's passes
    // leave every part of the picture in some state.
    const png_uint_32 rows = state_->rows_done;
    if (state_->interlace == PNG_INTERLACE_NONE && rows > 0 && rows < state_->height) {
      SetFailure(DamagedAfterRow(rows, state_->height, "the rest is black", state_->message));
    } else {
      SetFailure(DamagedData(state_->message));
    }
    // Garbage or missing image data fails on the first row: that is no picture, not a black one.
    return state_->rows_done > 0;
  }

  std::unique_ptr<PictureFile> file_;  // read by libpng, so released after it
  StatePtr state_;
};

class PngDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "PNG"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& file, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> head = file.head();
    if (head.size() < 8 || png_sig_cmp(head.data(), 0, 8) != 0) return nullptr;
    auto source = std::unique_ptr<PictureFile>(new (std::nothrow) PictureFile(file));
    StatePtr state(new (std::nothrow) PngState{});
    if (!source || !state) {
      why = "not enough memory";
      return nullptr;
    }
    state->file = source.get();
    state->offset = 8;
    state->memory_left = static_cast<std::size_t>(LibraryMemoryCap(limits));
    state->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state.get(), LeaveWithError,
                                          IgnoreWarning, state.get(), AllocateCounted,
                                          FreeCounted);
    if (state->png != nullptr) state->info = png_create_info_struct(state->png);
    if (state->info == nullptr) {
      why = "not enough memory";
      return nullptr;
    }
    if (!ReadHeader(state.get())) {
      why = DamagedData(state->message);
      return nullptr;
    }
    why = PictureSizeRefusal(state->width, state->height, limits);
    if (!why.empty()) return nullptr;
    const bool alpha = (state->colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    return std::make_unique<PngSession>(std::move(source), std::move(state),
                                        alpha ? SampleLayout::kBgra : SampleLayout::kBgr);
  }
};

}  // namespace

const PictureDecoder& PngPictureDecoder() {
  static const PngDecoder decoder;
  return decoder;
}

}  // namespace zarbex
