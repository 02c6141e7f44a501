// Entry point of the window tests: GoogleTest inside a QApplication on the offscreen platform,
// so no display is needed, with the remembered settings kept in a folder of this run's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The user's own settings are never read or written: everything the window or Qt's file
  // requesters remember goes here, and is removed at the end.
  QTemporaryDir settings;
  if (!settings.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  QApplication app(argc, argv);
  QApplication::setOrganizationName("ZarbexTests");
  QApplication::setApplicationName("ZarbexTests");
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings.path());
    QSettings::setPath(format, QSettings::SystemScope, settings.path());
  }
  QApplication::setStyle("windows");  // as the program runs
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
