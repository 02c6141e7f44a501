// File names as the BBC sees them: single bytes of the Windows Latin-1 code page.
#pragma once

#include <string>
#include <string_view>

namespace zarbex {

// The byte for a character that has none in the code page (or a malformed UTF-8 sequence):
// printable on the machine and harmless in a DFS name.
inline constexpr char kUnmappableNameByte = '_';

// UTF-8 text as Windows-1252 bytes, one byte per character.
std::string ToWindowsLatin1(std::string_view utf8);

// Byte-wise upper-casing: 'a'..'z' and 0xE0..0xFF are lowered by 0x20, every other byte stays.
std::string UpperCaseBytes(std::string bytes);

}  // namespace zarbex
