// Acorn DFS disc images: single-sided (.ssd), a catalogue and the files it names, and
// double-sided (.dsd), two such sides with their tracks interleaved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarbex {

// 80 tracks of 10 sectors of 256 bytes; the image is always written at this full size, which
// every emulator and transfer tool accepts (some refuse a trimmed image).
inline constexpr int kDfsSectorSize = 256;
inline constexpr int kDfsTrackSectors = 10;
inline constexpr int kDfsSectors = 800;
inline constexpr int kDfsImageSize = kDfsSectors * kDfsSectorSize;  // 204800
inline constexpr int kDfsCatalogueSectors = 2;
inline constexpr int kDfsMaxFiles = 31;
inline constexpr int kDfsTitleLength = 12;
inline constexpr int kDfsNameLength = 7;

// What the machine does on SHIFT+BREAK (*OPT 4).
enum class BootOption : int { None = 0, Load = 1, Run = 2, Exec = 3 };

// Load and execution addresses as the machine sees them (32 bits). The catalogue keeps 18 bits;
// an address whose bits 18..31 are all set (&FFFFxxxx, the I/O processor) keeps bits 16 and 17
// set, which DFS turns back into &FFFFxxxx, so such files load into the host even when a second
// processor is active. Addresses with bits 18..31 neither all clear nor all set do not fit.
inline constexpr std::uint32_t kHostAddress = 0xFFFF0000;

struct DfsFile {
  char directory = '$';
  std::string name;  // 1..7 printable characters, none of . : " # * or space
  std::uint32_t load_address = 0;
  std::uint32_t exec_address = 0;
  std::vector<unsigned char> data;  // at most 0x3FFFF bytes
  int start_sector = -1;            // -1: the first sector after the file before it
};

struct DfsDisc {
  std::string title;  // 0..12 printable ASCII characters (space included)
  BootOption boot_option = BootOption::None;
  std::vector<DfsFile> files;  // stored on the disc in this order, from sector 2 on
};

// Whether a disc image's name asks for both sides: it ends in ".dsd", in any case.
bool IsDoubleSidedDiscName(std::string_view path);

// The 204800 bytes of the disc, or none (reported) when a title, name, address or size does not
// fit the format, a file is placed before the end of the one before it, or the files do not fit
// on the disc.
std::optional<std::vector<unsigned char>> MakeDfsImage(const DfsDisc& disc);

// The sectors a file of that many bytes takes on the disc.
int DfsSectorsFor(std::size_t bytes);

// A double-sided disc: the two sides' images (kDfsImageSize bytes each, as MakeDfsImage makes
// them) with their tracks interleaved, side 0's track 0, side 1's track 0, side 0's track 1,
// and so on. DFS reaches side 1 as drive 2. Empty when a side is not of the right size.
std::vector<unsigned char> InterleaveSides(const std::vector<unsigned char>& side0,
                                           const std::vector<unsigned char>& side1);

}  // namespace zarbex
