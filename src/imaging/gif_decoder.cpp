// GIF decoder: giflib reads the file in pieces from wherever it is and hands over the first
// frame's rows of colour indices, which become Colours in the decode buffer, or are handed on
// one at a time for a reduced load.
#include "imaging/gif_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <gif_lib.h>

namespace zarbex {
namespace {

// Where giflib's reads come from: the file, from the offset reached so far.
struct GifInput {
  PictureFile file;
  std::uint64_t offset = 0;
};

int ReadInput(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  if (count <= 0) return 0;
  const std::size_t got = input->file.ReadAt(input->offset, out, static_cast<std::size_t>(count));
  input->offset += got;
  return static_cast<int>(got);
}

struct GifDeleter {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifDeleter>;

std::string DamagedGif(int error) {
  // Reads fail only at the end of the file.
  if (error == D_GIF_ERR_READ_FAILED) return "damaged data: the file ends early";
  const char* words = GifErrorString(error);
  return DamagedData(words != nullptr ? words : "");
}

// Rows of an interlaced frame come in four passes: every eighth row from row 0, every eighth
// from row 4, every fourth from row 2, every second from row 1.
struct InterlacePass {
  int first;
  int step;
};
constexpr std::array<InterlacePass, 4> kInterlacePasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

class GifSession final : public DecodeSession {
 public:
  GifSession(std::unique_ptr<GifInput> input, GifPtr gif, int width, int height)
      : DecodeSession(width, height, SampleLayout::kColours),
        input_(std::move(input)),
        gif_(std::move(gif)) {
    const GifImageDesc& frame = gif_->Image;
    left_ = frame.Left;
    top_ = frame.Top;
    frame_width_ = frame.Width;
    frame_height_ = frame.Height;
    interlaced_ = frame.Interlace;
    indices_.resize(static_cast<std::size_t>(frame_width_));
    // The frame's own colour table, else the file's; a file with neither (which the format
    // allows) reads its indices as shades of grey. Indices past the table's end are black.
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
    for (int i = 0; i < 256; ++i) {
      if (map == nullptr) {
        colours_[i] = MakeColour(i, i, i);
      } else if (i < map->ColorCount) {
        const GifColorType& c = map->Colors[i];
        colours_[i] = MakeColour(c.Red, c.Green, c.Blue);
      }
    }
    // What the frame does not cover is the screen's background colour, from the file's table.
    const ColorMapObject* screen = gif_->SColorMap;
    if (screen != nullptr && gif_->SBackGroundColor >= 0 &&
        gif_->SBackGroundColor < screen->ColorCount) {
      const GifColorType& c = screen->Colors[gif_->SBackGroundColor];
      background_ = MakeColour(c.Red, c.Green, c.Blue);
    }
  }

  // The rows of an interlaced frame are complete only in its last pass.
  Reducing reducing() const override { return interlaced_ ? Reducing::kNone : Reducing::kRows; }

  bool Decode(DecodeBuffer buffer) override {
    auto row_at = [&](int y) { return reinterpret_cast<Colour*>(buffer.top + buffer.stride * y); };
    if (!interlaced_) {
      for (int y = 0; y < height(); ++y) {
        if (!MakeRow(y, row_at(y))) break;
      }
      return Finished();
    }
    for (int y = 0; y < height(); ++y) {
      if (y < top_ || y >= top_ + frame_height_) std::fill_n(row_at(y), width(), background_);
    }
    for (const InterlacePass& pass : kInterlacePasses) {
      for (int y = pass.first; y < frame_height_; y += pass.step) {
        Colour* row = row_at(top_ + y);
        if (!ReadFrameRow()) return Finished();
        std::fill_n(row, left_, background_);
        PlaceIndices(row);
        std::fill(row + left_ + frame_width_, row + width(), background_);
      }
    }
    return Finished();
  }

  bool DecodeRows(RowSink& sink) override {
    std::unique_ptr<Colour[]> row(new (std::nothrow) Colour[static_cast<std::size_t>(width())]);
    if (!row) {
      SetFailure("not enough memory");
      return false;
    }
    for (int y = 0; y < height(); ++y) {
      if (!MakeRow(y, row.get())) break;
      sink.TakeRow(reinterpret_cast<const unsigned char*>(row.get()));
    }
    return Finished();
  }

 private:
  // Reads the next row of the frame's indices; false, with the reason kept, when giflib fails.
  bool ReadFrameRow() {
    if (DGifGetLine(gif_.get(), indices_.data(), frame_width_) == GIF_ERROR) {
      SetFailure(DamagedGif(gif_->Error));
      failed_ = true;
      return false;
    }
    ++rows_read_;
    return true;
  }

  void PlaceIndices(Colour* row) const {
    Colour* out = row + left_;
    for (int x = 0; x < frame_width_; ++x) out[x] = colours_[indices_[x]];
  }

  // Picture row y of a frame stored without interlacing, read in order; false when the frame's
  // row could not be read, and then the row is left as it was.
  bool MakeRow(int y, Colour* row) {
    if (y < top_ || y >= top_ + frame_height_) {
      std::fill_n(row, width(), background_);
      return true;
    }
    if (!ReadFrameRow()) return false;
    std::fill_n(row, left_, background_);
    PlaceIndices(row);
    std::fill(row + left_ + frame_width_, row + width(), background_);
    return true;
  }

  // Damaged data after the first row leaves the rest black; with not one row read there is no
  // picture.
  bool Finished() const { return !failed_ || rows_read_ > 0; }

  std::unique_ptr<GifInput> input_;  // read by giflib, so released after it
  GifPtr gif_;
  int left_ = 0, top_ = 0, frame_width_ = 0, frame_height_ = 0;
  bool interlaced_ = false;
  std::array<Colour, 256> colours_{};
  Colour background_ = 0;
  std::vector<GifPixelType> indices_;
  int rows_read_ = 0;
  bool failed_ = false;
};

class GifDecoder final : public PictureDecoder {
 public:
  const char* Name() const override { return "GIF"; }

 protected:
  std::unique_ptr<DecodeSession> Open(const PictureFile& file, const PictureLimits& limits,
                                      std::string& why) const override {
    const std::span<const unsigned char> head = file.head();
    if (head.size() < 6 || (std::memcmp(head.data(), "GIF87a", 6) != 0 &&
                            std::memcmp(head.data(), "GIF89a", 6) != 0)) {
      return nullptr;
    }
    auto input = std::unique_ptr<GifInput>(new (std::nothrow) GifInput{file, 0});
    if (!input) {
      why = "not enough memory";
      return nullptr;
    }
    int error = 0;
    GifPtr gif(DGifOpen(input.get(), ReadInput, &error));
    if (!gif) {
      why = DamagedGif(error);
      return nullptr;
    }
    // Extensions before the first frame (comments, animation control, transparency) play no
    // part in its pixels and are skipped.
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
      if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
        why = DamagedGif(gif->Error);
        return nullptr;
      }
      if (record == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
          why = DamagedGif(gif->Error);
          return nullptr;
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
            why = DamagedGif(gif->Error);
            return nullptr;
          }
        }
      } else if (record == TERMINATE_RECORD_TYPE) {
        why = "damaged data: the file holds no picture";
        return nullptr;
      }
    } while (record != IMAGE_DESC_RECORD_TYPE);
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      why = DamagedGif(gif->Error);
      return nullptr;
    }
    const GifImageDesc& frame = gif->Image;
    if (frame.Width < 1 || frame.Height < 1 || frame.Left < 0 || frame.Top < 0) {
      why = "damaged data: the first frame is " + std::to_string(frame.Width) + " x " +
            std::to_string(frame.Height) + " pixels";
      return nullptr;
    }
    // The picture is the logical screen; a first frame that reaches past it (as files from
    // some writers do, or with a screen of no size) widens it, as browsers do.
    const std::int64_t width =
        std::max<std::int64_t>(gif->SWidth, std::int64_t{frame.Left} + frame.Width);
    const std::int64_t height =
        std::max<std::int64_t>(gif->SHeight, std::int64_t{frame.Top} + frame.Height);
    why = PictureSizeRefusal(width, height, limits);
    if (!why.empty()) return nullptr;
    return std::make_unique<GifSession>(std::move(input), std::move(gif), static_cast<int>(width),
                                        static_cast<int>(height));
  }
};

}  // namespace

const PictureDecoder& GifPictureDecoder() {
  static const GifDecoder decoder;
  return decoder;
}

}  // namespace zarbex
