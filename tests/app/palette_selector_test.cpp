#include "app/palette_selector.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include "app/colour_swatch.h"
#include "app/dialog_runner.h"
#include "convert/screen_mode.h"

namespace zarbex {
namespace {

TEST(PaletteSelectorTest, IsAFramelessModalRowOfTheEightFixedColoursAtTheGivenCorner) {
  PaletteSelector selector(QPoint(1000, 700), nullptr);
  selector.show();
  EXPECT_EQ(selector.windowTitle(), "Palette Selector");
  EXPECT_TRUE(selector.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(selector.windowModality(), Qt::ApplicationModal);
  // Not moved to fit on the screen.
  EXPECT_EQ(selector.pos(), QPoint(1000, 700));
  // A 239 x 29 client area inside a two-pixel frame.
  EXPECT_EQ(selector.size(), QSize(243, 33));
  EXPECT_EQ(selector.client()->geometry(), QRect(2, 2, 239, 29));
  EXPECT_EQ(selector.client()->mapTo(&selector, QPoint(0, 0)), QPoint(2, 2));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const ColourSwatch* swatch = selector.swatch(i);
    EXPECT_EQ(swatch->parentWidget(), selector.client());
    EXPECT_EQ(swatch->geometry(), QRect(30 * i, 0, 29, 29));
    EXPECT_EQ(swatch->contentsRect().size(), QSize(25, 25));
    EXPECT_EQ(swatch->colour(), FixedColours[i]);
    EXPECT_TRUE(swatch->clickable());
  }
  EXPECT_FALSE(selector.chosen().has_value());
}

TEST(PaletteSelectorTest, ALeftOrRightClickChoosesTheSwatchColourAndCloses) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(testing::Message() << "button " << button << " swatch " << i);
      PaletteSelector selector(QPoint(10, 10), nullptr);
      selector.show();
      QTest::mouseClick(selector.swatch(i), button, {}, QPoint(14, 14));
      EXPECT_EQ(selector.result(), QDialog::Accepted);
      EXPECT_FALSE(selector.isVisible());
      ASSERT_TRUE(selector.chosen().has_value());
      EXPECT_EQ(*selector.chosen(), FixedColours[i]);
    }
  }
}

TEST(PaletteSelectorTest, TheMiddleButtonChoosesNothing) {
  PaletteSelector selector(QPoint(10, 10), nullptr);
  selector.show();
  QTest::mouseClick(selector.swatch(3), Qt::MiddleButton, {}, QPoint(14, 14));
  EXPECT_TRUE(selector.isVisible());
  EXPECT_FALSE(selector.chosen().has_value());
}

TEST(PickColourTest, ReturnsTheClickedColourFromASelectorAtThePointer) {
  QCursor::setPos(400, 300);
  const QPoint pointer = QCursor::pos();
  QPoint opened_at;
  AnswerNextModal([&](QWidget* modal) {
    auto* selector = qobject_cast<PaletteSelector*>(modal);
    ASSERT_NE(selector, nullptr);
    opened_at = selector->pos();
    QTest::mouseClick(selector->swatch(3), Qt::LeftButton, {}, QPoint(5, 5));
  });
  EXPECT_EQ(PickColour(nullptr), std::optional<Colour>(0x00FFFF));  // yellow
  EXPECT_EQ(opened_at, pointer);
}

TEST(PickColourTest, EscapeDismissesWithoutAColour) {
  AnswerNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(PickColour(nullptr), std::nullopt);
}

}  // namespace
}  // namespace zarbex
