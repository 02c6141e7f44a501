/*
 * Tests how a picture argument of the form path@setting=value… is split into the file path and its
 * optional mode and palette settings, and how a palette list of names or digits is read. The first
 * test shows that an '@' stays part of the file name unless a lower-case setting follows it. The
 * second shows that each refused setting gives an error quoting the whole argument. The third
 * checks ParsePaletteList by itself.
 */
#include "cli/picture_argument.h"

#include <gtest/gtest.h>

#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// Builds an expected palette from FixedColours indices, so that Colours({0, 7}) matches the list
// "black,white" in the palette test.
std::vector<Colour> Colours(std::initializer_list<int> indices) {
  std::vector<Colour> colours;
  for (int index : indices) colours.push_back(FixedColours[index]);
  return colours;
}

TEST(PictureArgumentTest, SplitsTheFileNameFromItsSettings) {
  // An empty mode or palette means the argument gives no such setting.
  const struct {
    const char* argument;
    const char* path;
    std::optional<int> mode;
    std::optional<std::vector<Colour>> palette;
  } cases[] = {
      {"photo.jpg", "photo.jpg", {}, {}},
      {"title.png@mode=2", "title.png", 2, {}},
      {"photo.jpg@mode=1@palette=black,red,yellow,white", "photo.jpg", 1, Colours({0, 1, 3, 7})},
      {"photo.jpg@palette=4,7@mode=4", "photo.jpg", 4, Colours({4, 7})},
      {"/pics/a b/x.tif@mode=8", "/pics/a b/x.tif", 8, {}},
      // An '@' that does not start a setting is part of the name.
      {"me@home.png", "me@home.png", {}, {}},
      {"me@home.png@mode=5", "me@home.png", 5, {}},
      {"photo@2x.png", "photo@2x.png", {}, {}},
      {"trailing@", "trailing@", {}, {}},
      {"x@Mode=2", "x@Mode=2", {}, {}},  // settings are lower case
  };
  for (const auto& c : cases) {
    // Names the failing argument in the output, since all cases share one loop.
    SCOPED_TRACE(c.argument);
    const ParsedPictureArgument parsed = ParsePictureArgument(c.argument);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.picture.path, c.path);
    EXPECT_EQ(parsed.picture.settings.mode, c.mode);
    EXPECT_EQ(parsed.picture.settings.palette, c.palette);
    // The settings count as empty exactly when neither a mode nor a palette was given.
    EXPECT_EQ(parsed.picture.settings.empty(), !c.mode && !c.palette);
  }
}

TEST(PictureArgumentTest, RefusesBadSettingsNamingTheArgument) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.png@mode=3", "'a.png@mode=3': mode must be 0, 1, 2, 4, 5, 7 or 8, not '3'"},
      {"a.png@mode=", "'a.png@mode=': mode must be 0, 1, 2, 4, 5, 7 or 8, not ''"},
      {"a.png@mode=1x", "'a.png@mode=1x': mode must be 0, 1, 2, 4, 5, 7 or 8, not '1x'"},
      {"a.png@mood=2", "'a.png@mood=2': unknown picture setting 'mood': mode or palette"},
      {"a.png@mode=1@mode=2", "'a.png@mode=1@mode=2': mode is given twice"},
      {"a.png@palette=red@palette=blue", "'a.png@palette=red@palette=blue': palette is given twice"},
      {"a.png@palette=red,pink",
       "'a.png@palette=red,pink': palette takes colour names (black, red, green, yellow, blue, "
       "magenta, cyan, white) or digits 0-7 separated by commas, not 'red,pink'"},
      {"a.png@palette=red,,blue",
       "'a.png@palette=red,,blue': palette takes colour names (black, red, green, yellow, blue, "
       "magenta, cyan, white) or digits 0-7 separated by commas, not 'red,,blue'"},
      {"a.png@mode=1@", "'a.png@mode=1@': '' is not a setting: mode=N or palette=LIST"},
      {"a.png@mode=1@x", "'a.png@mode=1@x': 'x' is not a setting: mode=N or palette=LIST"},
      {"@mode=2", "'@mode=2' has picture settings but no file name"},
  };
  for (const auto& [argument, error] : cases) {
    EXPECT_EQ(ParsePictureArgument(argument).error, error) << argument;
  }
}

TEST(PictureArgumentTest, ReadsPaletteListsOfNamesAndDigits) {
  EXPECT_EQ(ParsePaletteList("black,white"), Colours({0, 7}));
  EXPECT_EQ(ParsePaletteList("0,1,2,3,4,5,6,7"), Colours({0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ParsePaletteList("cyan"), Colours({6}));
  // Covers an empty list, a digit out of range, a capitalised name, an empty item at either end, a
  // space as separator and a negative number; each must give a result that tests false.
  for (const char* bad : {"", "8", "Black", "red,", ",red", "red blue", "-1"}) {
    EXPECT_FALSE(ParsePaletteList(bad)) << bad;
  }
}

}  // namespace
}  // namespace zarbex
