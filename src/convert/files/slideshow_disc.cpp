// The slideshow disc: !BOOT, SHOW and the pictures, laid out so that SHOW reads them fast.
//
// Side 0 holds !BOOT and SHOW right after the catalogue, then the pictures in the order they
// are shown, one after another, and side 2 of a double-sided disc the ones that do not fit.
// SHOW reads a picture a track at a time, and every track costs about two turns of the disc
// (the first sector has passed by the time the head has stepped on), so a picture starts on a
// new track when it would otherwise touch one more track than its length needs.
#include "convert/files/slideshow_disc.h"

#include <cstdint>

#include "convert/files/boot_disc.h"
#include "convert/files/disc_image.h"
#include "convert/files/file_writer.h"
#include "convert/files/output_plan.h"
#include "convert/machine/report_error.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// SHOW's length depends on where the pictures are, and where they are on SHOW's length; this
// many rounds settle it with room to spare.
constexpr int kLayoutRounds = 8;

int TracksSpanned(int start, int sectors) {
  return (start % kDfsTrackSectors + sectors + kDfsTrackSectors - 1) / kDfsTrackSectors;
}

struct Side {
  int drive = 0;
  int files = 0;
  int next = kDfsCatalogueSectors;  // the first free sector

  // Where a file of that many sectors would start: on a new track when that spares one.
  int StartFor(int sectors, bool align) const {
    if (align && TracksSpanned(next, sectors) > TracksSpanned(0, sectors)) {
      return (next + kDfsTrackSectors - 1) / kDfsTrackSectors * kDfsTrackSectors;
    }
    return next;
  }
  bool Takes(int start, int sectors) const {
    return files + 1 <= kDfsMaxFiles && start + sectors <= kDfsSectors;
  }
};

// Places files of these sizes (sectors) in order, from `first` on side 0 where !BOOT and SHOW
// are already, then on side 2; none when they do not all fit.
std::optional<std::vector<SlidePlace>> Pack(const std::vector<int>& sizes, bool double_sided,
                                            int first, bool align) {
  Side side{0, 2, first};
  std::vector<SlidePlace> places;
  for (int sectors : sizes) {
    int start = side.StartFor(sectors, align);
    if (!side.Takes(start, sectors)) {
      if (!double_sided || side.drive != 0) return std::nullopt;
      side = Side{kSecondSideDrive};
      start = side.StartFor(sectors, align);
      if (!side.Takes(start, sectors)) return std::nullopt;
    }
    places.push_back({side.drive, start});
    ++side.files;
    side.next = start + sectors;
  }
  return places;
}

std::vector<ShowSlide> Slides(const std::vector<const ScreenMode*>& modes,
                              const std::vector<std::vector<int>>& palettes,
                              const std::vector<std::string>& names,
                              const std::vector<SlidePlace>& places) {
  std::vector<ShowSlide> slides;
  for (std::size_t k = 0; k < modes.size(); ++k) {
    slides.push_back({modes[k], palettes[k], names[k], places[k].drive, places[k].start_sector});
  }
  return slides;
}

// Where the pictures go; none when they do not all fit. Palettes of black stand in for the
// real ones (the text has the same length) and the longest time for the real one, so the
// answer holds for every palette and time.
std::optional<std::vector<SlidePlace>> LayOut(const std::vector<const ScreenMode*>& modes,
                                              const std::vector<std::string>& names,
                                              bool double_sided) {
  std::vector<int> sizes;
  std::vector<std::vector<int>> palettes;
  for (const ScreenMode* mode : modes) {
    sizes.push_back(DfsSectorsFor(mode->screen_length));
    palettes.emplace_back(ModeHasPalette(*mode) ? mode->colours : 0, 0);
  }
  const int boot_sectors = DfsSectorsFor(ShowLoaderCode().size());
  int show_sectors = 1;
  for (int round = 0; round < kLayoutRounds; ++round) {
    const int first = kDfsCatalogueSectors + boot_sectors + show_sectors;
    std::optional<std::vector<SlidePlace>> places = Pack(sizes, double_sided, first, true);
    if (!places) places = Pack(sizes, double_sided, first, false);
    if (!places) return std::nullopt;
    const std::string text =
        ShowProgramText(Slides(modes, palettes, names, *places), kMaxSlideSeconds);
    if (text.empty()) return std::nullopt;
    const int needed = DfsSectorsFor(text.size());
    if (needed <= show_sectors) return places;
    show_sectors = needed;
  }
  return std::nullopt;
}

std::vector<std::string> SlideFileNames(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < count; ++k) names.push_back(SlideFileName(static_cast<int>(k)));
  return names;
}

DfsFile TextFile(const char* name, const std::string& text) {
  return {'$', name, 0, 0, {text.begin(), text.end()}};
}

}  // namespace

std::string SlideFileName(int index) {
  const int number = index + 1;
  return std::string("P") + static_cast<char>('0' + number / 10 % 10) +
         static_cast<char>('0' + number % 10);
}

std::optional<std::vector<SlidePlace>> SlideshowPlaces(const std::vector<int>& modes,
                                                       bool double_sided) {
  std::vector<const ScreenMode*> rows;
  for (int mode : modes) {
    rows.push_back(FindScreenMode(mode));
    if (rows.back() == nullptr) return std::nullopt;
  }
  return LayOut(rows, SlideFileNames(modes.size()), double_sided);
}

int PicturesThatFit(const std::vector<int>& modes, bool double_sided) {
  int fit = 0;
  while (fit < static_cast<int>(modes.size()) &&
         SlideshowPlaces({modes.begin(), modes.begin() + fit + 1}, double_sided)) {
    ++fit;
  }
  return fit;
}

std::optional<std::vector<unsigned char>> MakeShowDisc(const SlideshowContents& contents,
                                                       const std::vector<std::string>& names,
                                                       std::string_view routine) {
  const std::string in = " in " + std::string(routine) + "().";
  const std::vector<SlidePicture>& pictures = contents.pictures;
  if (pictures.empty()) {
    ReportError("No pictures for the slideshow" + in);
    return std::nullopt;
  }
  std::vector<const ScreenMode*> modes;
  std::vector<std::vector<int>> palettes;
  for (const SlidePicture& picture : pictures) {
    if (!CheckScreenContents(picture.mode, picture.screen, picture.palette, routine)) {
      return std::nullopt;
    }
    modes.push_back(FindScreenMode(picture.mode));
    palettes.push_back(picture.palette);
  }
  if (contents.slide_seconds < 0 || contents.slide_seconds > kMaxSlideSeconds) {
    ReportError("Slide time out of range (" + std::to_string(contents.slide_seconds) + ")" + in);
    return std::nullopt;
  }
  const std::vector<std::string> file_names =
      names.size() == pictures.size() ? names : SlideFileNames(pictures.size());
  const std::optional<std::vector<SlidePlace>> places =
      LayOut(modes, file_names, contents.double_sided);
  if (!places) {
    std::vector<int> numbers;
    for (const SlidePicture& picture : pictures) numbers.push_back(picture.mode);
    ReportError("Too many pictures for the disc (" + std::to_string(pictures.size()) + ")" + in,
                std::to_string(PicturesThatFit(numbers, contents.double_sided)) +
                    " of them fit on it.");
    return std::nullopt;
  }
  const std::string program =
      ShowProgramText(Slides(modes, palettes, file_names, *places), contents.slide_seconds);

  DfsDisc first, second;
  first.title = second.title = contents.title;
  first.boot_option = BootOption::Run;
  const std::vector<unsigned char> loader = ShowLoaderCode();
  first.files.push_back({'$', kBootFileName, kLoaderAddress, kLoaderAddress, loader});
  // SHOW is only ever *EXECed; its addresses are those *BUILD would give it.
  first.files.push_back(TextFile(kShowFileName, program));
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const std::uint32_t address = kHostAddress | modes[k]->load_address;
    const SlidePlace& place = (*places)[k];
    DfsDisc& side = place.drive == 0 ? first : second;
    side.files.push_back(
        {'$', file_names[k], address, address, pictures[k].screen, place.start_sector});
  }
  std::optional<std::vector<unsigned char>> side0 = MakeDfsImage(first);
  if (!side0 || !contents.double_sided) return side0;
  const std::optional<std::vector<unsigned char>> side1 = MakeDfsImage(second);
  if (!side1) return std::nullopt;
  return InterleaveSides(*side0, *side1);
}

std::optional<std::vector<unsigned char>> MakeSlideshowDisc(const SlideshowContents& contents) {
  return MakeShowDisc(contents, {}, "MakeSlideshowDisc");
}

bool WriteSlideshowDisc(const SlideshowContents& contents, const std::string& path) {
  OutputPlan plan;
  return PlanSlideshowDisc(plan, contents, path) && plan.Commit();
}

bool PlanSlideshowDisc(OutputPlan& plan, const SlideshowContents& contents,
                       const std::string& path) {
  std::optional<std::vector<unsigned char>> image = MakeSlideshowDisc(contents);
  if (!image) return false;
  plan.Add(path, std::move(*image), "WriteSlideshowDisc");
  return true;
}

}  // namespace zarbex
