// The picture loader: format recognition, the decode into the image's own store, and the final
// conversion of the decoded samples into Colours.
#include "imaging/load_picture.h"

#include <cstdio>
#include <vector>

#include "imaging/bmp_reader.h"
#include "imaging/decoder_registry.h"

namespace zarbex {
namespace {

// The decoders wrote blue, green, red (and alpha) bytes at the start of each row of the store;
// each row becomes Colours in place. With three samples a Colour is wider than its source, so
// the row is walked from its right end, where every write lands on bytes already read.
void SamplesToColours(RasterImage& image, int samples) {
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    Colour* row = image.row(y);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(row);
    for (int x = width - 1; x >= 0; --x) {
      const unsigned char* p = bytes + static_cast<std::size_t>(x) * samples;
      row[x] = MakeColour(p[2], p[1], p[0]);
    }
  }
}

void Explain(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& contents) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // Reserving the known size keeps the copy at one file's worth of memory.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) contents.reserve(static_cast<std::size_t>(size));
    std::rewind(file);
  }
  unsigned char chunk[65536];
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    contents.insert(contents.end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  return ok;
}

}  // namespace

std::unique_ptr<RasterImage> LoadPictureFromMemory(std::span<const unsigned char> file,
                                                   const PictureLimits& limits,
                                                   std::string* why) {
  Explain(why, "");
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    auto image = ReadWindowsBitmap(file, why);
    if (image && !PictureSizeAllowed(image->width(), image->height(), limits)) {
      Explain(why, "picture larger than allowed");
      return nullptr;
    }
    return image;
  }

  DecoderRegistry& registry = PictureDecoderRegistry();
  if (registry.decoders().empty()) RegisterPictureDecoders();

  PictureDecoder* current = nullptr;
  ProbeResult accepted = ProbeResult::kReject;
  for (PictureDecoder* decoder : registry.decoders()) {
    accepted = decoder->Probe(file, limits);
    if (accepted != ProbeResult::kReject) {
      current = decoder;
      break;
    }
  }
  if (current == nullptr) {
    Explain(why, "no decoder accepts the file");
    return nullptr;
  }

  const int width = current->PictureWidth();
  const int height = current->PictureHeight();
  std::unique_ptr<RasterImage> image;
  if (PictureSizeAllowed(width, height, limits)) image = RasterImage::Create(width, height);
  if (!image) {
    current->Release();
    Explain(why, std::string(current->Name()) + ": the image cannot be made");
    return nullptr;
  }

  const DecodeBuffer buffer{reinterpret_cast<unsigned char*>(image->pixels()),
                            static_cast<std::size_t>(width) * sizeof(Colour)};
  const bool decoded = current->Decode(buffer);
  if (!current->failure_reason().empty()) {
    Explain(why, std::string(current->Name()) + ": " + current->failure_reason());
  }
  if (!decoded) return nullptr;
  SamplesToColours(*image, accepted == ProbeResult::kAcceptWithAlpha ? 4 : 3);
  return image;
}

std::unique_ptr<RasterImage> LoadPicture(const std::string& path) {
  std::vector<unsigned char> contents;
  if (!ReadWholeFile(path, contents)) return nullptr;
  return LoadPictureFromMemory(contents);
}

}  // namespace zarbex
