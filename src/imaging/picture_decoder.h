// One entry of the decoder registry: probes a picture file held in memory and decodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/raster_image.h"

namespace zarbex {

// What an accepting probe says about the samples its Decode will write: blue, green, red;
// blue, green, red, alpha; or each pixel already a finished Colour (top byte zero), for
// libraries that can deliver that layout themselves and so spare a pass over the picture.
enum class ProbeResult { kReject, kAccept, kAcceptWithAlpha, kAcceptAsColours };

// Bounds a load may not exceed; the defaults are what a RasterImage can hold. Decoders reject a
// picture beyond them before they allocate anything for its pixels.
struct PictureLimits {
  std::int64_t max_pixels = std::int64_t{RasterImage::kMaxDimension} * RasterImage::kMaxDimension;
};

// Where Decode writes: rows of `stride` bytes, top row first, each pixel blue, green, red and,
// when the probe accepted with alpha, alpha (or a 32-bit Colour, see ProbeResult). The rows are
// zero on entry (black), start on a 4-byte boundary and are exactly width * 4 bytes apart, so a
// decoder may also use the whole block as one width * height raster of 32-bit values.
struct DecodeBuffer {
  unsigned char* top = nullptr;
  std::size_t stride = 0;
};

// A decoder holds the state of the one picture being loaded between an accepting Probe and the
// end of its Decode. Loading is not re-entrant.
class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;

  // A short name for reports and tests, e.g. "JPEG".
  virtual const char* Name() const = 0;

  // Looks at the file from its start. The file stays valid until Decode or Release. On
  // rejection nothing is kept.
  virtual ProbeResult Probe(std::span<const unsigned char> file, const PictureLimits& limits) = 0;

  // The size of the accepted picture, as its Probe found it.
  int PictureWidth() const { return width_; }
  int PictureHeight() const { return height_; }

  // Writes the accepted picture into the buffer; damaged data leaves the rest of it black. False
  // only when nothing of the picture could be read, so there is no picture to show. Releases the
  // decoder's state in every case.
  virtual bool Decode(DecodeBuffer buffer) = 0;

  // Drops the state of an accepted picture that will not be decoded.
  virtual void Release() = 0;

  // Why the last Probe rejected or the last Decode stopped early; empty when neither happened.
  const std::string& failure_reason() const { return failure_reason_; }

 protected:
  void SetPictureSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetFailure(std::string reason) { failure_reason_ = std::move(reason); }
  void ClearFailure() { failure_reason_.clear(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::string failure_reason_;
};

// True when width and height are each 1..kMaxDimension and their product is within the limits.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height, const PictureLimits& limits);

}  // namespace zarbex
