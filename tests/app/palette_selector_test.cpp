/*
 * Tests the colour picker. PaletteSelector is shown as a frameless, application-modal row of eight
 * swatches, and PickColour opens one at a given corner and returns the chosen colour, or nullopt
 * if it was dismissed. Direct tests build and show a selector and click its swatches. PickColour
 * tests queue an AnswerNextModal callback that clicks or types into the selector while PickColour
 * blocks on it.
 */
#include "app/palette_selector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "app/colour_swatch.h"
#include "app/dialog_runner.h"
#include "convert/machine/screen_mode.h"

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
  // 243 is 239 plus two pixels of frame on each side, and 33 is 29 plus four the same way.
  EXPECT_EQ(selector.client()->geometry(), QRect(2, 2, 239, 29));
  EXPECT_EQ(selector.client()->mapTo(&selector, QPoint(0, 0)), QPoint(2, 2));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const ColourSwatch* swatch = selector.swatch(i);
    EXPECT_EQ(swatch->parentWidget(), selector.client());
    // Swatches are 29 pixels wide on a 30-pixel pitch, leaving one-pixel gaps, so the last ends at
    // 7 * 30 + 29 = 239, the client width.
    EXPECT_EQ(swatch->geometry(), QRect(30 * i, 0, 29, 29));
    // Contents of 25 pixels leave two pixels of the swatch's own border on each side of 29.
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
      // (14, 14) is the centre of a 29-pixel swatch.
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
  // A middle click neither accepts nor closes the selector.
  QTest::mouseClick(selector.swatch(3), Qt::MiddleButton, {}, QPoint(14, 14));
  EXPECT_TRUE(selector.isVisible());
  EXPECT_FALSE(selector.chosen().has_value());
}

TEST(PickColourTest, ReturnsTheClickedColourFromASelectorAtTheGivenCorner) {
  QPoint opened_at;
  AnswerNextModal([&](QWidget* modal) {
    auto* selector = qobject_cast<PaletteSelector*>(modal);
    ASSERT_NE(selector, nullptr);
    opened_at = selector->pos();
    QTest::mouseClick(selector->swatch(3), Qt::LeftButton, {}, QPoint(5, 5));
  });
  EXPECT_EQ(PickColour(nullptr, 0, QPoint(400, 300)), std::optional<Colour>(0x00FFFF));  // yellow
  // The selector opens exactly at the corner passed to PickColour.
  EXPECT_EQ(opened_at, QPoint(400, 300));
}

// Each row: the slot's colour, the keys pressed, and what is chosen (none: dismissed).
struct KeyCase {
  const char* name;
  Colour current;
  std::vector<Qt::Key> keys;
  std::optional<Colour> chosen;
};

TEST(PickColourTest, TheKeyboardMovesFromTheCurrentColourAndChoosesOrDismisses) {
  // Traced from the starting slot: right from 2 gives 3, left twice from 2 gives 0, right at 7
  // stays at 7, and from 4 End, Left, Home gives 7, 6, then 0. Escape gives nullopt even after a
  // move.
  const KeyCase cases[] = {
      {"Return takes the current colour", FixedColours[5], {Qt::Key_Return}, FixedColours[5]},
      {"right", FixedColours[2], {Qt::Key_Right, Qt::Key_Return}, FixedColours[3]},
      {"left twice", FixedColours[2], {Qt::Key_Left, Qt::Key_Left, Qt::Key_Space},
       FixedColours[0]},
      {"stops at the ends", FixedColours[7], {Qt::Key_Right, Qt::Key_Enter}, FixedColours[7]},
      {"home and end", FixedColours[4], {Qt::Key_End, Qt::Key_Left, Qt::Key_Home, Qt::Key_Return},
       FixedColours[0]},
      {"a colour off the machine starts on the nearest", MakeColour(250, 10, 240),
       {Qt::Key_Return}, FixedColours[5]},
      {"Escape", FixedColours[1], {Qt::Key_Right, Qt::Key_Escape}, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerNextModal([&c](QWidget* modal) {
      // Keys go where the keyboard is: the highlighted swatch.
      for (Qt::Key key : c.keys) {
        QWidget* focus = QApplication::focusWidget();
        // Falls back to the selector itself when no widget has keyboard focus.
        QTest::keyClick(focus ? focus : modal, key);
      }
    });
    EXPECT_EQ(PickColour(nullptr, c.current, QPoint(20, 20)), c.chosen);
  }
}

TEST(PickColourTest, AClickOutsideDismissesWithoutAColour) {
  QWidget elsewhere;
  elsewhere.setGeometry(300, 300, 200, 100);
  elsewhere.show();
  AnswerNextModal([&elsewhere](QWidget* modal) {
    // Through the window system, as a real click arrives.
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    // If the click did not close the selector, it is closed here so that PickColour returns
    // instead of blocking the test.
    if (modal->isVisible()) {
      ADD_FAILURE() << "the selector stayed open";
      modal->close();
    }
  });
  EXPECT_EQ(PickColour(nullptr, FixedColours[1], QPoint(10, 10)), std::nullopt);
}

}  // namespace
}  // namespace zarbex
