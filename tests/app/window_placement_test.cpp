#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace zarbex {
namespace {

TEST(PlaceOnScreenTest, CentresTheFramedWindowAndCutsItToTheScreen) {
  struct Case {
    const char* name;
    QRect available;
    QRect client;
  };
  const QSize wanted(710, 400);
  const QMargins frame(4, 24, 4, 4);  // a frame of 718 x 428
  const Case cases[] = {
      {"room to spare", {0, 0, 1280, 1024}, {285, 322, 710, 400}},
      {"a panel above", {0, 30, 1280, 994}, {285, 337, 710, 400}},
      {"a screen to the right", {1280, 0, 1024, 768}, {1437, 194, 710, 400}},
      {"exactly enough", {0, 0, 718, 428}, {4, 24, 710, 400}},
      // At twice the scale a 1280 x 1024 screen is 640 x 512 for the window.
      {"too narrow", {0, 0, 640, 512}, {4, 66, 632, 400}},
      {"too small both ways", {0, 0, 600, 300}, {4, 24, 592, 272}},
      {"smaller than the frame", {0, 0, 6, 20}, {3, 20, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect client = PlaceOnScreen(wanted, frame, c.available);
    EXPECT_EQ(client, c.client);
    if (c.available.width() >= 10 && c.available.height() >= 30) {
      EXPECT_TRUE(c.available.contains(client.marginsAdded(frame)));
    }
  }
}

}  // namespace
}  // namespace zarbex
