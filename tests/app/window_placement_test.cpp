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
    QPoint owner_at;  // where the owner ends up
    QPoint frame_at;
  };
  const QSize frame(390, 390);
  const Case cases[] = {
      {"to the right", {100, 100, 718, 428}, {0, 0, 1920, 1080}, {100, 100}, {818, 100}},
      {"to the left", {1100, 100, 718, 428}, {0, 0, 1920, 1080}, {1100, 100}, {710, 100}},
      // A window centred on a 1280 x 800 screen has room on neither side: it makes room.
      {"the owner moved left", {281, 186, 718, 428}, {0, 0, 1280, 800}, {172, 186}, {890, 186}},
      {"the owner moved right, a shorter way", {300, 186, 718, 428}, {0, 0, 1280, 800},
       {390, 186}, {0, 186}},
      {"below", {41, 100, 718, 428}, {0, 0, 800, 1300}, {41, 100}, {41, 528}},
      {"below, the owner moved up", {41, 236, 718, 428}, {0, 0, 800, 900}, {41, 82}, {41, 510}},
      {"on a second screen", {1481, 186, 718, 428}, {1200, 0, 1280, 800}, {1372, 186},
       {2090, 186}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pictures: the top two thirds of the owner, the preview their right half.
    const QRect shown(c.owner.left() + 5, c.owner.top() + 25, c.owner.width() - 10, 285);
    const QRect preview = shown.adjusted(shown.width() / 2, 0, 0, 0);
    const BesidePlacement placed = PlaceBeside(c.owner, shown, preview, frame, c.available);
    EXPECT_EQ(placed.owner, c.owner_at);
    EXPECT_EQ(placed.frame, c.frame_at);
    const QRect owner(placed.owner, c.owner.size());
    EXPECT_TRUE(c.available.contains(owner));
    EXPECT_TRUE(c.available.contains(QRect(placed.frame, frame)));
    EXPECT_FALSE(owner.intersects(QRect(placed.frame, frame)));
  }
}

// At twice the scale a 1920 x 1080 screen holds not both: the owner slides away and the frame
// covers the source picture rather than the preview.
TEST(PlaceBesideTest, WithoutRoomForBothThePreviewStaysInSight) {
  const QRect available(0, 0, 960, 540);
  const QRect owner(124, 55, 712, 430);
  const QRect source(129, 80, 345, 285);
  const QRect preview(484, 80, 347, 285);
  const BesidePlacement placed =
      PlaceBeside(owner, source | preview, preview, QSize(390, 390), available);
  EXPECT_EQ(placed.owner, QPoint(248, 55));
  EXPECT_EQ(placed.frame, QPoint(0, 55));
  const QPoint moved = placed.owner - owner.topLeft();
  EXPECT_FALSE(preview.translated(moved).intersects(QRect(placed.frame, QSize(390, 390))));
}

}  // namespace
}  // namespace zarbex
