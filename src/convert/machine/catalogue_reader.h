// Reading a dump's .inf catalogue line back, and which screen modes an address and length fit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarbex {

struct CatalogueEntry {
  std::string name;       // as written, "$." included when it is there
  unsigned load_address;  // the I/O processor's address: &FFFF3000 is read as &3000
  unsigned exec_address;
  unsigned length;
};

// Reads "$.NAME LOAD EXEC LENGTH", as this program writes it and as transfer tools and
// emulators write it: fields separated by any run of spaces, tabs or line ends, hexadecimal
// digits of either case, anything after the length (access letters, checksums) ignored. An
// address of more than four digits whose digits above the lowest four are all F is the I/O
// processor's and is read as its low four digits. None when a field is missing or is not one
// to eight hexadecimal digits.
std::optional<CatalogueEntry> ParseCatalogueLine(std::string_view text);

// The mode numbers, in table order, whose screen starts at the load address and is length
// bytes long; empty when no mode's screen is.
std::vector<int> ModesForScreen(unsigned load_address, unsigned length);

// The mode numbers, in table order, whose screen is length bytes long.
std::vector<int> ModesOfLength(std::size_t length);

// "0, 1 or 2": mode numbers as a list of choices.
std::string ModeChoices(const std::vector<int>& modes);
// Every mode of the table as choices, in number order: "0, 1, 2, 4, 5, 7 or 8".
std::string EveryModeChoice();

}  // namespace zarbex
