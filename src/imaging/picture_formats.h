// The picture formats Zarbex reads, each declared once: the open requester, the command lines'
// help, the desktop entry, the manual pages and the README all list what this table holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarbex {

struct PictureFormat {
  // How lists of formats name it, and the Name() of its decoder in the registry: "JPEG".
  std::string_view name;
  // Its entry in the open requester, as shown, its suffixes in the parentheses.
  std::string_view requester_label;
  // The file name suffixes it usually has, without dots, separated by spaces. Only the open
  // requester's filters use them: a picture is recognised by its content, never by its name.
  std::string_view suffixes;
  // Its media types, separated by spaces, for the desktop entry.
  std::string_view media_types;
};

// In the order of the open requester's entries. A format added goes after the others, so that
// no entry moves.
inline constexpr PictureFormat kPictureFormats[] = {
    {"BMP", "Windows Bitmap (*.bmp)", "bmp", "image/bmp"},
    {"JPEG", "JPEG File Interchange Format (*.jpg; *.jpeg)", "jpg jpeg", "image/jpeg"},
    {"TIFF", "Tag Image File Format (*.tif, *.tiff)", "tif tiff", "image/tiff"},
    {"Targa", "Targa (*.tga)", "tga", "image/x-tga"},
    {"PNG", "Portable Network Graphics (*.png)", "png", "image/png"},
    {"WebP", "WebP (*.webp)", "webp", "image/webp"},
    {"GIF", "Graphics Interchange Format (*.gif)", "gif", "image/gif"},
    {"HEIF", "High Efficiency Image File (*.heic, *.heif)", "heic heif", "image/heic image/heif"},
};

// The words of a space-separated field of the table.
std::vector<std::string_view> ListedWords(std::string_view field);

// The formats in the order prose names them, alphabetical by name ignoring case.
std::vector<const PictureFormat*> FormatsByName();

// The formats' names as a phrase: "BMP, GIF, HEIF, JPEG, PNG, Targa, TIFF or WebP".
std::string FormatNamesPhrase();

// The format the registry's decoder of this name reads, or none.
const PictureFormat* FindPictureFormat(std::string_view name);

}  // namespace zarbex
