// The picture loader: reading the file, format recognition, the decode into the image's own
// store, and the final conversion of the decoded samples into Colours.
#include "imaging/load_picture.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "imaging/decoder_registry.h"
#include "imaging/picture_decoder.h"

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

std::unique_ptr<RasterImage> Refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return nullptr;
}

// The system's reason for a failed file operation, in the words the loader uses.
std::string SystemReason(std::error_code error) {
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    return "no such file or folder";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "permission denied";
  }
  if (error == std::errc::is_a_directory) return "is a folder";
  return AsPhrase(error.message());
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::unique_ptr<RasterImage> LoadPictureFromMemory(std::span<const unsigned char> file,
                                                   const PictureLimits& limits,
                                                   std::string* why) {
  if (why != nullptr) why->clear();
  if (file.empty()) return Refuse(why, "the file is empty");
  if (std::string refusal = FileSizeRefusal(file.size(), limits); !refusal.empty()) {
    return Refuse(why, std::move(refusal));
  }

  DecoderRegistry& registry = PictureDecoderRegistry();
  if (registry.decoders().empty()) RegisterPictureDecoders();
  const PictureDecoder* claimant = nullptr;
  for (const PictureDecoder* decoder : registry.decoders()) {
    if (decoder->ClaimsAlone(file)) {
      claimant = decoder;
      break;
    }
  }

  // The first decoder that knew the format but could not read the file has the most to say.
  std::unique_ptr<DecodeSession> session;
  std::string refusal;
  for (const PictureDecoder* decoder : registry.decoders()) {
    if (claimant != nullptr && decoder != claimant) continue;
    std::string reason;
    session = decoder->Probe(file, limits, &reason);
    if (session) break;
    if (refusal.empty()) refusal = std::move(reason);
  }
  if (!session) {
    return Refuse(why, refusal.empty() ? "not a picture in a known format" : std::move(refusal));
  }

  const int width = session->width();
  const int height = session->height();
  if (std::string size = PictureSizeRefusal(width, height, limits); !size.empty()) {
    return Refuse(why, std::move(size));
  }
  auto image = RasterImage::Create(width, height);
  if (!image) {
    return Refuse(why, "not enough memory for a picture of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels");
  }

  const DecodeBuffer buffer{reinterpret_cast<unsigned char*>(image->pixels()),
                            static_cast<std::size_t>(width) * sizeof(Colour)};
  const bool decoded = session->Decode(buffer);
  if (why != nullptr) *why = session->failure_reason();
  if (!decoded) {
    return Refuse(why, session->failure_reason().empty() ? "damaged data"
                                                          : session->failure_reason());
  }
  if (session->layout() != SampleLayout::kColours) {
    SamplesToColours(*image, session->layout() == SampleLayout::kBgra ? 4 : 3);
  }
  return image;
}

std::unique_ptr<RasterImage> LoadPicture(const std::string& path, const PictureLimits& limits,
                                         std::string* why) {
  if (why != nullptr) why->clear();
  std::error_code error;
  const std::filesystem::path file_path(path);
  const auto status = std::filesystem::status(file_path, error);
  if (error) return Refuse(why, SystemReason(error));
  if (std::filesystem::is_directory(status)) return Refuse(why, "is a folder");
  // A device or a pipe could hang the read or never end.
  if (!std::filesystem::is_regular_file(status)) return Refuse(why, "not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(file_path, error);
  if (error) return Refuse(why, SystemReason(error));
  if (size == 0) return Refuse(why, "the file is empty");
  // Checked before anything is read, so a huge file costs nothing.
  if (std::string refusal = FileSizeRefusal(size, limits); !refusal.empty()) {
    return Refuse(why, std::move(refusal));
  }

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Refuse(why, SystemReason(std::error_code(errno, std::generic_category())));
  if (size > std::numeric_limits<std::size_t>::max()) {
    return Refuse(why, "not enough memory to read the file");
  }
  const auto length = static_cast<std::size_t>(size);
  std::unique_ptr<unsigned char[]> contents(new (std::nothrow) unsigned char[length]);
  if (!contents) return Refuse(why, "not enough memory to read the file");
  // A file that shrank since its size was taken is read as far as it goes.
  const std::size_t got = std::fread(contents.get(), 1, length, file.get());
  if (got < length && std::ferror(file.get())) {
    return Refuse(why, SystemReason(std::error_code(errno, std::generic_category())));
  }
  file.reset();
  return LoadPictureFromMemory(std::span<const unsigned char>(contents.get(), got), limits, why);
}

}  // namespace zarbex
