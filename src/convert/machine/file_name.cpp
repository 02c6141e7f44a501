// FileNamePart.
#include "convert/machine/file_name.h"

namespace zarbex {

std::string FileNamePart(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // For `C:\a\"pic.bmp" x`, the part after the last backslash is `"pic.bmp" x`. The leading quote
  // is dropped and the text is cut at the next quote, giving `pic.bmp`.
  if (!part.empty() && part.front() == '"') part.remove_prefix(1);
  const auto quote = part.find('"');
  if (quote != std::string_view::npos) part = part.substr(0, quote);
  return std::string(part);
}

}  // namespace zarbex
