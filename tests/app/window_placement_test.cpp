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

TEST(PlaceBesideTest, PutsTheFrameWhereBothCanBeSeen) {
  struct Case {
    const char* name;
    QRect owner;
    QRect available;
    QPoint corner;
  };
  const QSize frame(390, 390);
  const Case cases[] = {
      {"to the right", {100, 100, 718, 428}, {0, 0, 1920, 1080}, {818, 100}},
      {"to the left", {500, 100, 718, 428}, {0, 0, 1280, 1024}, {110, 100}},
      {"below", {281, 0, 718, 428}, {0, 0, 1280, 1024}, {281, 428}},
      {"above", {281, 500, 718, 428}, {0, 0, 1280, 928}, {281, 110}},
      {"lined up with the top, slid up", {1000, 900, 200, 100}, {0, 0, 1920, 1080}, {1200, 690}},
      {"no room: over the owner's right", {0, 0, 640, 512}, {0, 0, 640, 512}, {250, 0}},
      {"least covered: below", {1380, 100, 718, 428}, {1280, 0, 1024, 768}, {1380, 378}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint corner = PlaceBeside(c.owner, frame, c.available);
    EXPECT_EQ(corner, c.corner);
    EXPECT_TRUE(c.available.contains(QRect(corner, frame)));
  }
}

}  // namespace
}  // namespace zarbex
