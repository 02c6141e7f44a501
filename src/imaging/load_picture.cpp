// The picture loader: format recognition, the decode into the image's own store, and the final
// conversion of the decoded samples into Colours.
#include "imaging/load_picture.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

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

// The whole of a regular file, or none. The size is known before anything is read, so the copy
// is one allocation of exactly the file's size.
std::unique_ptr<unsigned char[]> ReadWholeFile(const std::string& path, std::size_t& size) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  const std::uintmax_t length = std::filesystem::file_size(path, error);
  if (error || length > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
  size = static_cast<std::size_t>(length);
  std::unique_ptr<unsigned char[]> contents(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
  if (!contents) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  const std::size_t got = std::fread(contents.get(), 1, size, file);
  std::fclose(file);
  if (got != size) return nullptr;
  return contents;
}

}  // namespace

std::unique_ptr<RasterImage> LoadPictureFromMemory(std::span<const unsigned char> file,
                                                   const PictureLimits& limits,
                                                   std::string* why) {
  Explain(why, "");
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    return ReadWindowsBitmap(file, why, limits);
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
  if (accepted != ProbeResult::kAcceptAsColours) {
    SamplesToColours(*image, accepted == ProbeResult::kAcceptWithAlpha ? 4 : 3);
  }
  return image;
}

std::unique_ptr<RasterImage> LoadPicture(const std::string& path) {
  std::size_t size = 0;
  const auto contents = ReadWholeFile(path, size);
  if (!contents) return nullptr;
  return LoadPictureFromMemory(std::span<const unsigned char>(contents.get(), size));
}

}  // namespace zarbex
