// The declaration of the picture formats: its rows are sound, the registry reads exactly the
// formats it declares, and every document that lists formats lists what it declares.
#include "imaging/picture_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "imaging/decoder_registry.h"
#include "imaging/word_wrap.h"

namespace zarbex {
namespace {

std::string ProjectFile(const std::string& path) {
  std::ifstream in(std::string(ZARBEX_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PictureFormatsTest, EachRowIsSoundAndNamesItsOwnSuffixes) {
  std::set<std::string_view> names, suffixes, media_types;
  const std::regex suffix_form("[a-z0-9]+");
  const std::regex media_type_form("image/[a-z0-9.+-]+");
  for (const PictureFormat& format : kPictureFormats) {
    SCOPED_TRACE(std::string(format.name));
    EXPECT_TRUE(names.insert(format.name).second) << "declared twice";
    const auto listed = ListedWords(format.suffixes);
    ASSERT_FALSE(listed.empty());
    ASSERT_FALSE(ListedWords(format.media_types).empty());
    std::string shown_comma, shown_semicolon;
    for (std::string_view suffix : listed) {
      EXPECT_TRUE(std::regex_match(suffix.begin(), suffix.end(), suffix_form)) << suffix;
      EXPECT_TRUE(suffixes.insert(suffix).second) << suffix << " belongs to two formats";
      const std::string pattern = "*." + std::string(suffix);
      shown_comma += (shown_comma.empty() ? "" : ", ") + pattern;
      shown_semicolon += (shown_semicolon.empty() ? "" : "; ") + pattern;
    }
    for (std::string_view type : ListedWords(format.media_types)) {
      EXPECT_TRUE(std::regex_match(type.begin(), type.end(), media_type_form)) << type;
      EXPECT_TRUE(media_types.insert(type).second) << type << " belongs to two formats";
    }
    // The label's parentheses show the suffixes the filter matches, in the same order.
    const std::string label(format.requester_label);
    EXPECT_TRUE(label.ends_with(" (" + shown_comma + ")") ||
                label.ends_with(" (" + shown_semicolon + ")"))
        << label;
  }
}

TEST(PictureFormatsTest, TheRegistryReadsExactlyTheDeclaredFormats) {
  RegisterPictureDecoders();
  std::multiset<std::string> registered;
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    registered.insert(decoder->Name());
    EXPECT_NE(FindPictureFormat(decoder->Name()), nullptr)
        << decoder->Name() << " is read but not declared";
  }
  for (const PictureFormat& format : kPictureFormats) {
    EXPECT_EQ(registered.count(std::string(format.name)), 1u)
        << format.name << " is declared but not read by exactly one decoder";
  }
}

// Each document's text with its line ends (and CMake's backslash continuations) made spaces, so
// that a list wrapped over lines reads as one.
std::string RunningText(std::string text) {
  text = std::regex_replace(text, std::regex("\\\\\n"), "");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

TEST(PictureFormatsTest, EveryDocumentListsTheDeclaredFormats) {
  std::string name;
  for (const PictureFormat& format : kPictureFormats) {
    name += (name.empty() ? "" : "|") + std::string(format.name);
  }
  name = "(?:" + name + ")";
  // A list of three or more format names, as prose writes one.
  const std::regex list("\\b" + name + "(?:, " + name + ")+,? or " + name + "\\b");
  const std::string phrase = FormatNamesPhrase();
  for (const char* document : {"README.md", "packaging/zarbex.1", "packaging/zarbex-convert.1",
                               "packaging/CMakeLists.txt"}) {
    SCOPED_TRACE(document);
    const std::string text = RunningText(ProjectFile(document));
    ASSERT_FALSE(text.empty()) << "not found";
    int lists = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), list);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(it->str(), phrase);
      ++lists;
    }
    EXPECT_GE(lists, 1) << "no list of the formats";
  }

  // "Open with" offers the window for each format's media types.
  std::string media_types;
  for (const PictureFormat* format : FormatsByName()) {
    for (std::string_view type : ListedWords(format->media_types)) {
      media_types += std::string(type) + ";";
    }
  }
  const std::string entry = ProjectFile("packaging/zarbex.desktop");
  EXPECT_NE(entry.find("\nMimeType=" + media_types + "\n"), std::string::npos)
      << "the desktop entry's MimeType line should be MimeType=" << media_types;
}

TEST(WrapWordsTest, FillsLinesUpToTheWidth) {
  const struct {
    const char* text;
    std::size_t width;
    const char* wrapped;
  } cases[] = {
      {"", 10, ""},
      {"one", 10, "one\n"},
      {"one two three", 7, "one two\nthree\n"},   // exactly the width
      {"one two three", 6, "one\ntwo\nthree\n"},  // one column short
      {"a unbreakable b", 4, "a\nunbreakable\nb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapWords(c.text, c.width), c.wrapped);
  }
}

}  // namespace
}  // namespace zarbex
