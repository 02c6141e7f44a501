// Lays out an Acorn DFS single-sided disc: the two catalogue sectors, then the files.
//
// Catalogue, sector 0 (offsets within the sector):
//   0..7     title, characters 1..8 (padded with NUL: *CAT ends the title at the first NUL)
//   8+8k..   entry k, k = 0..30: name in bytes 0..6, padded with spaces; byte 7 the directory
//            character, whose bit 7 is the locked flag (left clear here)
// Catalogue, sector 1:
//   0..3     title, characters 9..12
//   4        write cycle count (BCD; DFS adds one whenever it rewrites the catalogue)
//   5        number of entries x 8
//   6        bits 4-5 boot option (*OPT 4), bits 0-1 bits 8-9 of the disc's sector count
//   7        bits 0-7 of the disc's sector count (800 = &320)
//   8+8k..   entry k: load address bits 0-15 (low byte first), execution address bits 0-15,
//            length bits 0-15, a byte of high bits, start sector bits 0-7. The byte of high
//            bits holds: bits 6-7 execution address bits 16-17, bits 4-5 length bits 16-17,
//            bits 2-3 load address bits 16-17, bits 0-1 start sector bits 8-9.
// DFS keeps the entries in descending order of start sector (entry 0 is the file nearest the
// end of the disc) and relies on it when it looks for free space.
#include "convert/files/disc_image.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "convert/machine/report_error.h"

namespace zarbex {
namespace {

constexpr std::uint32_t kField18Bits = 0x3FFFF;

void Fail(const std::string& what) { ReportError(what + " in MakeDfsImage()."); }

bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7E; }

// Characters DFS gives a meaning in the names of files on its command line, so a name cannot
// hold them.
bool IsNameCharacter(char c) {
  return IsPrintable(c) && c != ' ' && std::string_view(".:\"#*").find(c) == std::string_view::npos;
}

bool FitsAddressField(std::uint32_t address) {
  const std::uint32_t high = address & ~kField18Bits;
  return high == 0 || high == ~kField18Bits;
}

bool CheckFile(const DfsFile& file) {
  const std::string name = std::string(1, file.directory) + "." + file.name;
  if (file.name.empty() || file.name.size() > kDfsNameLength ||
      !std::all_of(file.name.begin(), file.name.end(), IsNameCharacter) ||
      !IsNameCharacter(file.directory)) {
    Fail("Invalid file name (" + name + ")");
    return false;
  }
  if (!FitsAddressField(file.load_address) || !FitsAddressField(file.exec_address)) {
    Fail("Address out of range for " + name);
    return false;
  }
  if (file.data.size() > kField18Bits) {
    Fail("File too long (" + std::to_string(file.data.size()) + ") for " + name);
    return false;
  }
  return true;
}

void PutTitle(std::vector<unsigned char>& image, const std::string& title) {
  for (std::size_t i = 0; i < title.size(); ++i) {
    const std::size_t at = i < 8 ? i : kDfsSectorSize + (i - 8);
    image[at] = static_cast<unsigned char>(title[i]);
  }
}

void PutEntry(std::vector<unsigned char>& image, int entry, const DfsFile& file, int start) {
  unsigned char* names = &image[8 + 8 * entry];
  unsigned char* fields = &image[kDfsSectorSize + 8 + 8 * entry];
  for (int i = 0; i < kDfsNameLength; ++i) {
    names[i] = i < static_cast<int>(file.name.size()) ? file.name[i] : ' ';
  }
  names[7] = static_cast<unsigned char>(file.directory);

  const std::uint32_t load = file.load_address & kField18Bits;
  const std::uint32_t exec = file.exec_address & kField18Bits;
  const auto length = static_cast<std::uint32_t>(file.data.size());
  fields[0] = load & 0xFF;
  fields[1] = (load >> 8) & 0xFF;
  fields[2] = exec & 0xFF;
  fields[3] = (exec >> 8) & 0xFF;
  fields[4] = length & 0xFF;
  fields[5] = (length >> 8) & 0xFF;
  fields[6] = static_cast<unsigned char>(((exec >> 16) & 3) << 6 | ((length >> 16) & 3) << 4 |
                                         ((load >> 16) & 3) << 2 | ((start >> 8) & 3));
  fields[7] = start & 0xFF;
}

}  // namespace

bool IsDoubleSidedDiscName(std::string_view path) {
  constexpr std::string_view kSuffix = ".dsd";
  if (path.size() < kSuffix.size()) return false;
  const std::string_view end = path.substr(path.size() - kSuffix.size());
  return std::equal(end.begin(), end.end(), kSuffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

int DfsSectorsFor(std::size_t bytes) {
  return static_cast<int>((bytes + kDfsSectorSize - 1) / kDfsSectorSize);
}

std::vector<unsigned char> InterleaveSides(const std::vector<unsigned char>& side0,
                                           const std::vector<unsigned char>& side1) {
  if (side0.size() != kDfsImageSize || side1.size() != kDfsImageSize) return {};
  constexpr std::size_t kTrackBytes = kDfsTrackSectors * kDfsSectorSize;
  std::vector<unsigned char> image;
  image.reserve(2 * kDfsImageSize);
  for (std::size_t track = 0; track < kDfsImageSize / kTrackBytes; ++track) {
    for (const std::vector<unsigned char>* side : {&side0, &side1}) {
      const auto begin = side->begin() + static_cast<std::ptrdiff_t>(track * kTrackBytes);
      image.insert(image.end(), begin, begin + static_cast<std::ptrdiff_t>(kTrackBytes));
    }
  }
  return image;
}

std::optional<std::vector<unsigned char>> MakeDfsImage(const DfsDisc& disc) {
  if (disc.title.size() > kDfsTitleLength ||
      !std::all_of(disc.title.begin(), disc.title.end(), IsPrintable)) {
    Fail("Invalid disc title (" + disc.title + ")");
    return std::nullopt;
  }
  if (disc.files.size() > kDfsMaxFiles) {
    Fail("Too many files (" + std::to_string(disc.files.size()) + ")");
    return std::nullopt;
  }
  const int option = static_cast<int>(disc.boot_option);
  if (option < 0 || option > 3) {
    Fail("Invalid boot option (" + std::to_string(option) + ")");
    return std::nullopt;
  }

  // Files go one after another from the first sector after the catalogue, each at its own
  // start sector when it has one.
  std::vector<int> starts;
  int next = kDfsCatalogueSectors;
  for (const DfsFile& file : disc.files) {
    if (!CheckFile(file)) return std::nullopt;
    if (file.start_sector >= 0) {
      if (file.start_sector < next) {
        Fail("File placed over another (" + std::string(1, file.directory) + "." + file.name +
             " at sector " + std::to_string(file.start_sector) + ")");
        return std::nullopt;
      }
      next = file.start_sector;
    }
    starts.push_back(next);
    next += DfsSectorsFor(file.data.size());
  }
  if (next > kDfsSectors) {
    Fail("Files too large for the disc (" + std::to_string(next) + " sectors)");
    return std::nullopt;
  }

  std::vector<unsigned char> image(kDfsImageSize, 0);
  PutTitle(image, disc.title);
  unsigned char* info = &image[kDfsSectorSize];
  info[4] = 0;
  info[5] = static_cast<unsigned char>(8 * disc.files.size());
  info[6] = static_cast<unsigned char>(option << 4 | ((kDfsSectors >> 8) & 3));
  info[7] = kDfsSectors & 0xFF;

  // The start sectors grow with the file order, so the catalogue lists the files backwards. An
  // empty file shares its start sector with the file after it, which is listed first, as DFS
  // lists the later of two files saved at one sector.
  const std::size_t count = disc.files.size();
  for (std::size_t entry = 0; entry < count; ++entry) {
    const std::size_t i = count - 1 - entry;
    PutEntry(image, static_cast<int>(entry), disc.files[i], starts[i]);
    std::copy(disc.files[i].data.begin(), disc.files[i].data.end(),
              image.begin() + static_cast<std::ptrdiff_t>(starts[i]) * kDfsSectorSize);
  }
  return image;
}

}  // namespace zarbex
