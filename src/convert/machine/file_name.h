// The file part of a path, as shown in captions and used for catalogue names.
#pragma once

#include <string>
#include <string_view>

namespace zarbex {

// The characters after the last '\' or '/' (the whole path when there is neither). A leading
// double quote is skipped and the part ends at the next double quote.
std::string FileNamePart(std::string_view path);

}  // namespace zarbex
