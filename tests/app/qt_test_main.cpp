// Entry point of the window tests: GoogleTest inside a QApplication on the offscreen platform,
// so no display is needed.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle("windows");  // as the program runs
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
