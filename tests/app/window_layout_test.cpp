#include "app/window_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarbex {
namespace {

// The default client area under a menu bar 21 pixels high, and some controls of the window as
// they are made: the two images, the frames, and the row below them.
const QSize kHome(710, 379);

struct Control {
  const char* name;
  QRect home;
  LayoutAnchor anchor;
};

const Control kControls[] = {
    {"source image", {15, 20, 324, 260}, LayoutAnchor::kSourceImage},
    {"source frame", {5, 5, 345, 285}, LayoutAnchor::kSourceImage},
    {"preview image", {370, 20, 324, 260}, LayoutAnchor::kPreviewImage},
    {"preview frame", {360, 5, 345, 285}, LayoutAnchor::kPreviewImage},
    {"image frame", {5, 295, 190, 80}, LayoutAnchor::kBelowSource},
    {"mode list", {85, 310, 100, 22}, LayoutAnchor::kBelowSource},
    {"palette frame", {200, 295, 260, 80}, LayoutAnchor::kBelowSeam},
    {"swatch 0", {210, 310, 28, 28}, LayoutAnchor::kSwatch},
    {"swatch 7", {420, 310, 28, 28}, LayoutAnchor::kSwatch},
    {"reset palette", {335, 345, 115, 20}, LayoutAnchor::kBelowSeam},
    {"dither frame", {465, 295, 240, 80}, LayoutAnchor::kBelowPreview},
    {"strength value", {660, 350, 35, 15}, LayoutAnchor::kBelowPreview},
};

QRect Placed(const ClientLayout& layout, const char* name) {
  for (const Control& control : kControls) {
    if (std::string(control.name) == name) return layout.Place(control.home, control.anchor);
  }
  ADD_FAILURE() << name;
  return {};
}

TEST(WindowLayoutTest, AtTheDefaultSizeEverythingStaysWhereItWasMade) {
  const ClientLayout layout = LayoutFor(kHome, kHome);
  EXPECT_EQ(layout.image, QSize(320, 256));
  EXPECT_EQ(layout.origin, QPoint(0, 0));
  EXPECT_EQ(layout.squeeze, 1.0);
  EXPECT_EQ(layout.Size(kHome), kHome);
  for (const Control& control : kControls) {
    EXPECT_EQ(layout.Place(control.home, control.anchor), control.home) << control.name;
  }
}

// Enlarged, the images grow by whole multiples of their size and the controls keep their
// places relative to them; room left over is shared out on both sides.
TEST(WindowLayoutTest, LargerWindowsGrowTheImagesByWholeMultiples) {
  const struct {
    QSize client;
    int multiple;
    QPoint origin;
  } cases[] = {
      {kHome + QSize(640, 256), 2, {0, 0}},
      {kHome + QSize(600, 300), 1, {300, 150}},   // not yet room for twice the size
      {{1920, 1000}, 2, {285, 182}},               // a maximised window on a 1920 x 1080 screen
      {kHome + QSize(1280, 512), 3, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
    const ClientLayout layout = LayoutFor(c.client, kHome);
    const int grow = c.multiple - 1;
    EXPECT_EQ(layout.image, QSize(320, 256) * c.multiple);
    EXPECT_EQ(layout.origin, c.origin);
    EXPECT_EQ(layout.squeeze, 1.0);
    const QPoint o = layout.origin;
    EXPECT_EQ(Placed(layout, "source image"), QRect(QPoint(15, 20) + o, QSize(324, 260) +
                                                                          QSize(320, 256) * grow));
    EXPECT_EQ(Placed(layout, "preview image"),
              QRect(QPoint(370 + 320 * grow, 20) + o, QSize(324, 260) + QSize(320, 256) * grow));
    // The row below keeps its distance from the images: the image options under the source,
    // the palette under the seam, the dither options flush with the preview's right edge.
    const QRect source_frame = Placed(layout, "source frame");
    const QRect preview_frame = Placed(layout, "preview frame");
    EXPECT_EQ(Placed(layout, "image frame").topLeft(), source_frame.bottomLeft() + QPoint(0, 6));
    EXPECT_EQ(Placed(layout, "dither frame").right(), preview_frame.right());
    EXPECT_EQ(Placed(layout, "dither frame").top(), preview_frame.bottom() + 6);
    EXPECT_EQ(Placed(layout, "palette frame").left() -
                  (source_frame.right() + preview_frame.left()) / 2,
              200 - (349 + 360) / 2);
    EXPECT_EQ(Placed(layout, "swatch 7").size(), QSize(28, 28));
  }
}

// On a screen too small for the default, such as 1280 x 800 at twice the scale, the images
// shrink to a fraction in their own shape and the row below narrows with them, its controls in
// order, none over another, the swatches square.
TEST(WindowLayoutTest, ASmallClientShrinksTheImagesAndNarrowsTheRow) {
  const QSize client(636, 360);
  const ClientLayout layout = LayoutFor(client, kHome);
  EXPECT_EQ(layout.image, QSize(280, 224));
  EXPECT_LT(layout.squeeze, 1.0);
  EXPECT_LE(layout.Size(kHome).width(), client.width());
  EXPECT_LE(layout.Size(kHome).height(), client.height());
  const QRect client_rect(QPoint(0, 0), client);
  std::vector<QRect> row;
  for (const Control& control : kControls) {
    const QRect placed = layout.Place(control.home, control.anchor);
    EXPECT_TRUE(client_rect.contains(placed)) << control.name;
    if (control.anchor == LayoutAnchor::kSwatch) {
      EXPECT_EQ(placed.width(), placed.height());
    }
  }
  const char* frames[] = {"image frame", "palette frame", "dither frame"};
  for (int k = 1; k < 3; ++k) {
    EXPECT_LT(Placed(layout, frames[k - 1]).right(), Placed(layout, frames[k]).left());
  }
  EXPECT_LT(Placed(layout, "swatch 0").right(), Placed(layout, "swatch 7").left());
  EXPECT_EQ(Placed(layout, "dither frame").right(), Placed(layout, "preview frame").right());
  EXPECT_GT(Placed(layout, "image frame").top(), Placed(layout, "source frame").bottom());
}

TEST(WindowLayoutTest, NeverSmallerThanTheSmallestFraction) {
  const ClientLayout layout = LayoutFor({300, 200}, kHome);
  EXPECT_EQ(layout.image, QSize(260, 208));
  EXPECT_EQ(layout.Size(kHome), SmallestClient(kHome));
  EXPECT_EQ(SmallestClient(kHome), QSize(590, 331));
  EXPECT_EQ(layout.origin, QPoint(0, 0));
}

}  // namespace
}  // namespace zarbex
