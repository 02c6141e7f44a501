/*
 * Tests RememberedSettings and its free helpers. WithRecentFile and SuggestedSaveName are checked
 * as pure functions over tables of cases. The fixture tests write through one RememberedSettings
 * object, destroy it, and read through a new one, showing what the default QSettings store kept.
 * The fixture clears that store before and after each test, so no value passes from one test to
 * the next.
 */
#include "app/remembered_settings.h"

#include <gtest/gtest.h>

#include "app/qt_print.h"

namespace zarbex {
namespace {

class RememberedSettingsTest : public testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override { QSettings().clear(); }
};

TEST(RecentFilesTest, NewestFirstEachOnceAndNoMoreThanEight) {
  struct Case {
    const char* name;
    QStringList before;
    QString added;
    QStringList after;
  };
  // Adding moves an entry to the front, drops any earlier copy, and cuts the list to eight, so the
  // oldest entry falls off.
  const Case cases[] = {
      {"first", {}, "/a", {"/a"}},
      {"newest first", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"an old one moves up", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {"the oldest falls off",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       "/9",
       {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithRecentFile(c.before, c.added), c.after) << c.name;
  }
}

TEST(SuggestedSaveNameTest, DropsOnlyTheLastExtension) {
  // ".hidden" keeps its leading dot because it has no extension to drop. "TIFF" goes whatever its
  // case, and the folders go too. An empty path gives an empty name.
  const std::pair<QString, QString> cases[] = {
      {"/pictures/cat.jpg", "cat"},
      {"/pictures/holiday.2024.png", "holiday.2024"},
      {"/pictures/noextension", "noextension"},
      {"/pictures/.hidden", ".hidden"},
      {"relative/Tree House.TIFF", "Tree House"},
      {"", ""},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(SuggestedSaveName(path), name) << path.toStdString();
  }
}

TEST_F(RememberedSettingsTest, KeepsWhatIsStoredAndOnlyThat) {
  {
    RememberedSettings settings;
    EXPECT_EQ(settings.open_folder(), "");
    EXPECT_EQ(settings.save_folder(), "");
    EXPECT_TRUE(settings.recent_files().isEmpty());
    const RememberedConversion nothing = settings.conversion();
    EXPECT_FALSE(nothing.mode || nothing.method || nothing.strength || nothing.smooth_scaling ||
                 nothing.serpentine || nothing.perceptual);
    settings.set_open_folder("/in");
    settings.set_save_folder("/out");
    settings.AddRecentFile("/in/a.png");
    settings.AddRecentFile("/in/b.png");
    settings.set_mode(5);
    settings.set_method(11);
    // Zero and false are stored on purpose, to show that a stored zero or false comes back as a
    // value rather than as unset.
    settings.set_strength(0);
    settings.set_smooth_scaling(false);
    settings.set_serpentine(true);
    settings.set_perceptual(true);
  }
  RememberedSettings settings;  // as at the next start
  EXPECT_EQ(settings.open_folder(), "/in");
  EXPECT_EQ(settings.save_folder(), "/out");
  EXPECT_EQ(settings.recent_files(), (QStringList{"/in/b.png", "/in/a.png"}));
  const RememberedConversion saved = settings.conversion();
  EXPECT_EQ(saved.mode, 5);
  EXPECT_EQ(saved.method, 11);
  EXPECT_EQ(saved.strength, 0);
  EXPECT_EQ(saved.smooth_scaling, false);
  EXPECT_EQ(saved.serpentine, true);
  EXPECT_EQ(saved.perceptual, true);
  settings.RemoveRecentFile("/in/b.png");
  EXPECT_EQ(settings.recent_files(), QStringList{"/in/a.png"});
  settings.ClearRecentFiles();
  EXPECT_TRUE(settings.recent_files().isEmpty());
}

TEST_F(RememberedSettingsTest, AHandEditedFileGivesNothingItCannotRead) {
  QSettings store;
  store.setValue("conversion/mode", "two");
  store.setValue("conversion/strength", "");
  // Eleven entries, one empty and one a repeat of "/a"; dropping those leaves nine, and the cap of
  // eight removes "/i".
  store.setValue("recent_files", QStringList{"/a", "", "/a", "/b", "/c", "/d", "/e", "/f", "/g",
                                             "/h", "/i"});
  store.sync();
  const RememberedSettings settings;
  // "two" cannot be read as a number and "" holds nothing, so both come back unset.
  EXPECT_FALSE(settings.conversion().mode);
  EXPECT_FALSE(settings.conversion().strength);
  EXPECT_EQ(settings.recent_files(),
            (QStringList{"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}));
}

}  // namespace
}  // namespace zarbex
