// The zoom view window.
#include "app/zoom_view.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/picture_display.h"
#include "app/qt_image.h"

namespace zarbex {
namespace {

struct ZoomChoice {
  const char* text;
  const char* key;
  int zoom;
};

// Each choice's text also names its action, as zoom1x or zoomFit, which is how SetZoom finds the
// button to check.
constexpr std::array<ZoomChoice, 4> kZoomChoices = {{
    {"1x", "1", 1},
    {"2x", "2", 2},
    {"3x", "3", 3},
    {"Fit", "F", ZoomView::kFit},
}};

// A null pointer gives a null QImage, so a missing image replaces the one held before rather than
// leaving it.
QImage ImageOf(const RasterImage* image) { return image ? ToQImage(*image) : QImage(); }

}  // namespace

int ZoomView::OpeningZoom(QSize room) {
  // Trying 3, then 2, then 1 gives the largest whole zoom whose display fits the room both ways;
  // when even 1 does not fit, the view fits the room.
  for (int zoom = 3; zoom >= 1; --zoom) {
    if (kDisplayWidth * zoom <= room.width() && kDisplayHeight * zoom <= room.height()) {
      return zoom;
    }
  }
  return kFit;
}

ZoomView::ZoomView(QWidget* parent, QRect available) : QWidget(parent, Qt::Window) {
  setWindowTitle("Zoom View");
  auto* tools = new QToolBar(this);
  tools->setObjectName("zoomTools");
  auto* zooms = new QActionGroup(this);
  for (const ZoomChoice& choice : kZoomChoices) {
    QAction* action = tools->addAction(choice.text);
    action->setObjectName(QString("zoom%1").arg(choice.text));
    action->setShortcut(QKeySequence(choice.key));
    action->setToolTip(QString("%1 (%2)").arg(choice.text, choice.key));
    action->setCheckable(true);
    // This compares with zoom_'s starting value; SetZoom below then checks the button of the
    // opening zoom.
    action->setChecked(choice.zoom == zoom_);
    zooms->addAction(action);
    // Copied out so that the lambda holds the zoom itself, not a reference into the loop variable.
    const int zoom = choice.zoom;
    connect(action, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
  }
  tools->addSeparator();
  picture_action_ = tools->addAction("Show Picture");
  picture_action_->setObjectName("showPicture");
  picture_action_->setCheckable(true);
  picture_action_->setShortcuts({QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_T)});
  picture_action_->setToolTip("Flip between the result and the picture it was made from "
                              "(Space)");
  // Connected to toggled, so ShowPicture also runs when the check state is set from code; setting
  // the same state again emits nothing more.
  connect(picture_action_, &QAction::toggled, this, &ZoomView::ShowPicture);

  display_ = new PictureDisplay(this);
  display_->setObjectName("zoomDisplay");
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("zoomScroll");
  scroll_->setWidget(display_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setBackgroundRole(QPalette::Dark);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tools);
  layout->addWidget(scroll_, 1);

  // The whole display at a whole zoom where the screen has room for it: scroll bars from the
  // start would hide part of the screen for no reason.
  if (available.isEmpty()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      available = screen->availableGeometry();
    }
  }
  const int tools_height = tools->sizeHint().height();
  QSize room(kDisplayWidth, kDisplayHeight);
  // Nine tenths of the free area, less the toolbar, leaves room for the window's frame: 1920 x
  // 1080 gives 1728 x 972 before the toolbar is taken off.
  if (!available.isEmpty()) room = available.size() * 9 / 10 - QSize(0, tools_height);
  // SetZoom also checks the matching button and displays once, before the window has its final
  // size.
  SetZoom(OpeningZoom(room));
  // Fitted, the window takes the whole room, since the display then grows with the window.
  const QSize display =
      zoom_ == kFit ? room : QSize(kDisplayWidth * zoom_, kDisplayHeight * zoom_);
  resize(display + QSize(0, tools_height));
}

void ZoomView::ShowScreen(const RasterImage* result, const RasterImage* picture) {
  result_ = ImageOf(result);
  picture_ = ImageOf(picture);
  Redisplay();
}

// A zoom not in kZoomChoices is ignored, leaving zoom_ and the buttons as they were.
void ZoomView::SetZoom(int zoom) {
  for (const ZoomChoice& choice : kZoomChoices) {
    if (choice.zoom != zoom) continue;
    zoom_ = zoom;
    if (auto* action = findChild<QAction*>(QString("zoom%1").arg(choice.text))) {
      // Checking a button from code emits toggled but not triggered, so this does not call SetZoom
      // again.
      action->setChecked(true);
    }
    Redisplay();
  }
}

void ZoomView::ShowPicture(bool picture) {
  showing_picture_ = picture;
  picture_action_->setChecked(picture);
  setWindowTitle(picture ? "Zoom View: Picture" : "Zoom View");
  Redisplay();
}

void ZoomView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the fitted zoom depends on the viewport's size; fixed zooms keep their size and scroll
  // instead.
  if (zoom_ == kFit) Redisplay();
}

void ZoomView::Redisplay() {
  const QImage& image = showing_picture_ ? picture_ : result_;
  // Fitted, the image is sized to the viewport, so scroll bars would only take room from it.
  const Qt::ScrollBarPolicy bars = zoom_ == kFit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  scroll_->setHorizontalScrollBarPolicy(bars);
  scroll_->setVerticalScrollBarPolicy(bars);
  QSize shown(kDisplayWidth * zoom_, kDisplayHeight * zoom_);
  if (zoom_ == kFit) {
    const QSize room = scroll_->viewport()->size();
    // The smaller ratio keeps the display's shape inside the viewport; truncation and the floor of
    // 1 keep a tiny viewport from giving a zero-sized image.
    const double scale = std::min(static_cast<double>(room.width()) / kDisplayWidth,
                                  static_cast<double>(room.height()) / kDisplayHeight);
    shown = QSize(std::max(1, static_cast<int>(kDisplayWidth * scale)),
                  std::max(1, static_cast<int>(kDisplayHeight * scale)));
  }
  display_->SetImage(image, shown);
  // The scroll area does not resize its widget by itself here, so the display is given its size
  // hint after each change, which lets the bars and the centring follow it.
  display_->resize(display_->sizeHint());
}

}  // namespace zarbex
