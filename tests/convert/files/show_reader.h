// Reads SHOW's text back as BASIC would take it: its program lines and what its DATA lines say,
// so that tests check what the machine is given.
#pragma once

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zarbex::testing_support {

struct ShowPicture {
  std::string load_name;  // what *LOAD would be given
  int set_up;             // 1-based index into set_ups
  std::string palette;    // the sixteen entry digits, or empty
  int drive, start_sector, sectors;
  unsigned address;

  friend bool operator==(const ShowPicture&, const ShowPicture&) = default;
  friend void PrintTo(const ShowPicture& p, std::ostream* os) {
    *os << '"' << p.load_name << "\"," << p.set_up << ",\"" << p.palette << "\"," << p.drive << ","
        << p.start_sector << "," << p.sectors << "," << p.address;
  }
};

struct ShowText {
  std::vector<std::string> lines;    // every line, CR removed, NEW and RUN included
  std::vector<std::string> program;  // the numbered lines before the first DATA line
  std::vector<std::vector<int>> set_ups;  // video control, R0..R13
  int restore_line = 0;                   // the line the pictures' DATA starts at
  int centiseconds = 0;
  std::vector<ShowPicture> pictures;
};

// The items of "N DATA a,"b",c": quotes removed from strings.
inline std::vector<std::string> DataItems(const std::string& line) {
  std::vector<std::string> items;
  const std::size_t at = line.find(" DATA ");
  if (at == std::string::npos) return items;
  std::string item;
  bool quoted = false;
  for (std::size_t i = at + 6; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  return items;
}

// None when the text is not NEW, numbered lines, and RUN, or its DATA does not read as SHOW
// reads it.
inline std::optional<ShowText> ReadShowText(const std::string& text) {
  ShowText show;
  std::size_t at = 0;
  for (std::size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1) {
    show.lines.push_back(text.substr(at, cr - at));
  }
  if (at != text.size() || show.lines.size() < 3 || show.lines.front() != "NEW" ||
      show.lines.back() != "RUN") {
    return std::nullopt;
  }
  std::vector<std::pair<int, std::vector<std::string>>> data;
  for (std::size_t k = 1; k + 1 < show.lines.size(); ++k) {
    const std::string& line = show.lines[k];
    const int number = std::atoi(line.c_str());
    if (line.find(" DATA ") != std::string::npos) {
      data.push_back({number, DataItems(line)});
    } else if (data.empty()) {
      show.program.push_back(line);
    } else {
      return std::nullopt;
    }
  }
  auto number_of = [](const std::string& item) { return std::atoi(item.c_str()); };
  std::size_t k = 0;
  if (data.empty() || data[0].second.size() != 1) return std::nullopt;
  const int set_ups = number_of(data[k++].second[0]);
  for (int s = 0; s < set_ups; ++s, ++k) {
    if (k >= data.size() || data[k].second.size() != 15) return std::nullopt;
    std::vector<int> values;
    for (const std::string& item : data[k].second) values.push_back(number_of(item));
    show.set_ups.push_back(values);
  }
  if (k >= data.size() || data[k].second.size() != 2) return std::nullopt;
  show.restore_line = data[k].first;
  const int pictures = number_of(data[k].second[0]);
  show.centiseconds = number_of(data[k++].second[1]);
  for (int p = 0; p < pictures; ++p, ++k) {
    if (k >= data.size() || data[k].second.size() != 7) return std::nullopt;
    const std::vector<std::string>& items = data[k].second;
    show.pictures.push_back({items[0], number_of(items[1]), items[2], number_of(items[3]),
                             number_of(items[4]), number_of(items[5]),
                             static_cast<unsigned>(number_of(items[6]))});
  }
  if (k != data.size()) return std::nullopt;
  return show;
}

}  // namespace zarbex::testing_support
