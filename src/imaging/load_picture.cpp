// The picture loader: format recognition, the decode into the image's own store, reduced while
// read when asked, and the final conversion of the decoded samples into Colours.
#include "imaging/load_picture.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "imaging/box_reducer.h"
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

SourcePicture Refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return {};
}

std::string NoMemoryFor(int width, int height) {
  return "not enough memory for a picture of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels";
}

// The session's picture decoded whole into a new image of `width` x `height` (its own size, or
// the reduced size it was set to decode at).
std::unique_ptr<RasterImage> DecodeWhole(DecodeSession& session, int width, int height,
                                         std::string* why) {
  auto image = RasterImage::Create(width, height);
  if (!image) {
    Refuse(why, NoMemoryFor(width, height));
    return nullptr;
  }
  const DecodeBuffer buffer{reinterpret_cast<unsigned char*>(image->pixels()),
                            static_cast<std::size_t>(width) * sizeof(Colour)};
  const bool decoded = session.Decode(buffer);
  if (why != nullptr) *why = session.failure_reason();
  if (!decoded) {
    Refuse(why, session.failure_reason().empty() ? "damaged data" : session.failure_reason());
    return nullptr;
  }
  if (session.layout() != SampleLayout::kColours) {
    SamplesToColours(*image, session.layout() == SampleLayout::kBgra ? 4 : 3);
  }
  return image;
}

// The session's picture reduced by `factor`, in whichever way the decoder allows.
std::unique_ptr<RasterImage> DecodeReduced(DecodeSession& session, int factor, std::string* why) {
  const int width = session.width();
  const int height = session.height();
  switch (session.reducing()) {
    case Reducing::kScaledDecode:
      session.SetScale(factor);
      return DecodeWhole(session, ReducedSize(width, factor), ReducedSize(height, factor), why);
    case Reducing::kRows: {
      BoxReducer reducer(width, height, factor, session.row_layout());
      if (!reducer.ready()) {
        Refuse(why, NoMemoryFor(ReducedSize(width, factor), ReducedSize(height, factor)));
        return nullptr;
      }
      const bool decoded = session.DecodeRows(reducer);
      if (why != nullptr) *why = session.failure_reason();
      if (!decoded) {
        Refuse(why, session.failure_reason().empty() ? "damaged data" : session.failure_reason());
        return nullptr;
      }
      return reducer.Finish();
    }
    case Reducing::kNone:
      break;
  }
  // Decoded whole and reduced afterwards: the picture is held only for the moment.
  auto whole = DecodeWhole(session, width, height, why);
  if (!whole) return nullptr;
  auto kept = BoxReduce(*whole, factor);
  if (!kept) Refuse(why, NoMemoryFor(ReducedSize(width, factor), ReducedSize(height, factor)));
  return kept;
}

// The least factor, of those the session can reduce by, at which the kept picture fits beside
// the memory the library needs for the decode; 0 when none does. A session that cannot reduce
// while it reads holds the whole picture whatever is kept.
int LeastReduction(const DecodeSession& session, const PictureLimits& limits) {
  const std::int64_t room = LoadMemoryCap(limits) - session.working_bytes();
  const auto fits = [&](int factor) {
    return std::int64_t{ReducedSize(session.width(), factor)} *
               ReducedSize(session.height(), factor) * std::int64_t{sizeof(Colour)} <=
           room;
  };
  if (fits(1)) return 1;
  switch (session.reducing()) {
    case Reducing::kScaledDecode:
      for (const int factor : {2, 4, 8}) {
        if (fits(factor)) return factor;
      }
      break;
    case Reducing::kRows:
      for (int factor = 2; factor <= kMaxReduction; ++factor) {
        if (fits(factor)) return factor;
      }
      break;
    case Reducing::kNone:
      break;
  }
  return 0;
}

// Whether a load may keep the picture reduced when the library's memory leaves no room for it
// at its own size.
enum class MemoryRoom { kReduceToFit, kOwnSize };

SourcePicture Load(const PictureFile& file, const PictureLimits& limits, const KeepForSize& keep,
                   MemoryRoom room, std::string* why) {
  if (why != nullptr) why->clear();
  if (file.size() == 0) return Refuse(why, "the file is empty");
  if (std::string refusal = FileSizeRefusal(file.size(), limits); !refusal.empty()) {
    return Refuse(why, std::move(refusal));
  }

  DecoderRegistry& registry = PictureDecoderRegistry();
  if (registry.decoders().empty()) RegisterPictureDecoders();
  const PictureDecoder* claimant = nullptr;
  for (const PictureDecoder* decoder : registry.decoders()) {
    if (decoder->ClaimsAlone(file.head())) {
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
  const ReductionSteps steps = session->reducing() == Reducing::kScaledDecode
                                   ? ReductionSteps::kHalvings
                                   : ReductionSteps::kWhole;
  const int least = room == MemoryRoom::kReduceToFit ? LeastReduction(*session, limits) : 1;
  if (least == 0) {
    return Refuse(why, LoadMemoryRefusal(session->working_bytes() +
                                             std::int64_t{width} * height * std::int64_t{sizeof(Colour)},
                                         limits));
  }
  const int factor = std::max(ReductionFor(width, height, keep(width, height), steps), least);
  SourcePicture picture{nullptr, width, height, factor, steps, least};
  picture.image = factor == 1 ? DecodeWhole(*session, width, height, why)
                              : DecodeReduced(*session, factor, why);
  if (!picture.image) return {};
  picture.warning = session->failure_reason();
  return picture;
}

}  // namespace

SourcePicture LoadSourcePicture(const PictureFile& file, const PictureLimits& limits,
                                KeepSize keep, std::string* why) {
  return LoadSourcePictureKeeping(file, limits, [keep](int, int) { return keep; }, why);
}

SourcePicture LoadSourcePictureKeeping(const PictureFile& file, const PictureLimits& limits,
                                       const KeepForSize& keep, std::string* why) {
  return Load(file, limits, keep, MemoryRoom::kReduceToFit, why);
}

std::unique_ptr<RasterImage> LoadPictureFromMemory(std::span<const unsigned char> file,
                                                   const PictureLimits& limits,
                                                   std::string* why) {
  return Load(PictureFile(file), limits, [](int, int) { return KeepSize{}; }, MemoryRoom::kOwnSize,
              why)
      .image;
}

std::unique_ptr<RasterImage> LoadPicture(const std::string& path, const PictureLimits& limits,
                                         std::string* why) {
  const std::optional<PictureFile> file = PictureFile::Open(path, limits, why);
  if (!file) return nullptr;
  return Load(*file, limits, [](int, int) { return KeepSize{}; }, MemoryRoom::kOwnSize, why)
      .image;
}

}  // namespace zarbex
