#include "app/zoom_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/painted_pixels.h"
#include "app/picture_display.h"
#include "app/qt_image.h"
#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// A screen of the mode's size in the machine's colours, no pixel equal to its right or lower
// neighbour, so a pixel drawn one place off shows.
std::unique_ptr<RasterImage> Screen(int width, int seed) {
  auto image = CreateBlankImage(width, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < width; ++x) image->row(y)[x] = FixedColours[(x * 3 + y * 5 + seed) % 8];
  }
  return image;
}

// The screen as the machine shows it, each pixel of a mode W wide 640 / W display units across
// and 2 down, at `units` device pixels to the unit.
QImage AsTheMachineShowsIt(const RasterImage& image, int units) {
  const int across = ZoomView::kDisplayWidth / image.width() * units;
  const int down = 2 * units;
  QImage out(ZoomView::kDisplayWidth * units, ZoomView::kDisplayHeight * units,
             QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    const Colour* from = image.row(y / down);
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const Colour c = from[x / across];
      to[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    }
  }
  return out;
}

TEST(ZoomViewTest, ShowsEveryModeInTheMachinesShapePixelForPixel) {
  ZoomView view(nullptr);
  for (const ScreenMode& mode : BitmapModeTable) {
    const auto screen = Screen(mode.width, mode.number);
    view.ShowScreen(screen.get(), nullptr);
    for (int zoom : {1, 2, 3}) {
      view.SetZoom(zoom);
      ASSERT_EQ(view.display()->size(), QSize(640 * zoom, 512 * zoom));
      for (int ratio : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode.number << " zoom " << zoom
                                        << " device pixel ratio " << ratio);
        EXPECT_EQ(Painted(view.display(), ratio), AsTheMachineShowsIt(*screen, zoom * ratio));
      }
    }
  }
}

TEST(ZoomViewTest, AFractionalPixelRatioBlendsNoColours) {
  ZoomView view(nullptr);
  const auto screen = Screen(160, 0);
  view.ShowScreen(screen.get(), nullptr);
  for (qreal ratio : {1.25, 1.5, 1.75}) {
    const QImage painted = Painted(view.display(), ratio);
    QSet<QRgb> colours;
    for (int y = 0; y < painted.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
      for (int x = 0; x < painted.width(); ++x) colours.insert(row[x]);
    }
    QSet<QRgb> fixed;
    for (Colour c : FixedColours) fixed.insert(qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
    EXPECT_EQ(colours, fixed) << ratio;
  }
}

TEST(ZoomViewTest, SpaceAndTheButtonFlipBetweenResultAndPicture) {
  ZoomView view(nullptr);
  const auto result = Screen(80, 1);
  const auto picture = Screen(80, 4);
  view.ShowScreen(result.get(), picture.get());
  view.show();
  QApplication::setActiveWindow(&view);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  const QImage shows_result = ToQImage(*result);
  const QImage shows_picture = ToQImage(*picture);
  EXPECT_EQ(view.display()->image(), shows_result);

  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_TRUE(view.showing_picture());
  EXPECT_EQ(view.display()->image(), shows_picture);
  EXPECT_EQ(Painted(view.display(), 1), AsTheMachineShowsIt(*picture, 1));
  // The result follows changes while the picture is shown, and comes back with the key.
  const auto changed = Screen(80, 6);
  view.ShowScreen(changed.get(), picture.get());
  EXPECT_EQ(view.display()->image(), shows_picture);
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(view.display()->image(), ToQImage(*changed));

  auto* tools = view.findChild<QToolBar*>("zoomTools");
  ASSERT_NE(tools, nullptr);
  QWidget* button = tools->widgetForAction(view.picture_action());
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(view.showing_picture());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(view.showing_picture());

  // The zoom keys.
  for (const auto& [key, zoom] : {std::pair{Qt::Key_3, 3}, {Qt::Key_F, ZoomView::kFit},
                                  {Qt::Key_2, 2}, {Qt::Key_1, 1}}) {
    QTest::keyClick(&view, key);
    EXPECT_EQ(view.zoom(), zoom);
  }
}

TEST(ZoomViewTest, FitFillsTheWindowInTheDisplayShape) {
  ZoomView view(nullptr);
  const auto screen = Screen(320, 2);
  view.ShowScreen(screen.get(), nullptr);
  view.SetZoom(ZoomView::kFit);
  view.show();
  const auto* scroll = view.findChild<QScrollArea*>("zoomScroll");
  ASSERT_NE(scroll, nullptr);
  for (const QSize size : {QSize(500, 700), QSize(900, 400), QSize(1400, 1200)}) {
    view.resize(size);
    QApplication::processEvents();
    const QSize room = scroll->viewport()->size();
    const QSize shown = view.display()->shown_size();
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    EXPECT_LE(shown.width(), room.width());
    EXPECT_LE(shown.height(), room.height());
    // One side touches the edge; the other keeps the 5:4 shape.
    EXPECT_TRUE(shown.width() >= room.width() - 1 || shown.height() >= room.height() - 1);
    EXPECT_NEAR(shown.width() * 4.0 / (shown.height() * 5.0), 1.0, 0.01);
  }
}

TEST(ZoomViewTest, NothingToShowIsEmpty) {
  ZoomView view(nullptr);
  const auto screen = Screen(640, 0);
  view.ShowScreen(screen.get(), nullptr);
  view.ShowPicture(true);  // no picture: nothing, not the result
  EXPECT_TRUE(view.display()->image().isNull());
  view.ShowPicture(false);
  view.ShowScreen(nullptr, nullptr);
  EXPECT_TRUE(view.display()->image().isNull());
}

// It opens at the largest whole zoom whose window fits the screen, and where not even 1x does,
// at Fit: never with scroll bars over part of the screen.
TEST(ZoomViewTest, OpensAtTheLargestZoomThatFits) {
  const struct {
    QSize screen;
    int zoom;
  } cases[] = {
      {{640, 400}, ZoomView::kFit},  // 1280 x 800 at twice the scale
      {{960, 540}, ZoomView::kFit},  // 1920 x 1080 at twice the scale
      {{1280, 800}, 1},
      {{1920, 1080}, 1},
      {{2560, 1440}, 2},
      {{3840, 2160}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
    ZoomView view(nullptr, QRect(QPoint(0, 0), c.screen));
    const auto screen = Screen(320, 0);
    view.ShowScreen(screen.get(), nullptr);
    EXPECT_EQ(view.zoom(), c.zoom);
    EXPECT_LE(view.width(), c.screen.width() * 9 / 10);
    EXPECT_LE(view.height(), c.screen.height() * 9 / 10);
    view.show();
    QApplication::processEvents();
    const auto* scroll = view.findChild<QScrollArea*>("zoomScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    if (c.zoom != ZoomView::kFit) {
      EXPECT_EQ(view.display()->size(), QSize(640, 512) * c.zoom);
      auto* checked = view.findChild<QAction*>(QString("zoom%1x").arg(c.zoom));
      ASSERT_NE(checked, nullptr);
      EXPECT_TRUE(checked->isChecked());
    }
  }
}

}  // namespace
}  // namespace zarbex
