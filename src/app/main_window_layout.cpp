// The main window's controls placed for the size of its client area: the images in whole
// multiples of their default size when the window is enlarged, the controls below and beside
// them keeping their places relative to them.
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "app/colour_swatch.h"
#include "app/main_window.h"
#include "app/picture_display.h"
#include "app/picture_dialog.h"
#include "app/window_layout.h"
#include "app/window_placement.h"

namespace zarbex {
namespace {

// What a control made at `home` keeps its place relative to, from where it was made: the
// images and their frames at the top; below them, the control's column (under the source
// image, under the seam between the images, or under the preview).
LayoutAnchor AnchorFor(const QWidget& control, QRect home) {
  constexpr int kBelowImages = 290;  // the top of the row below the frames
  constexpr int kSeam = 355;         // midway between the two frames
  constexpr int kSeamColumnLeft = 200;
  constexpr int kSeamColumnRight = 465;
  if (home.top() < kBelowImages) {
    return home.center().x() < kSeam ? LayoutAnchor::kSourceImage : LayoutAnchor::kPreviewImage;
  }
  if (qobject_cast<const ColourSwatch*>(&control)) return LayoutAnchor::kSwatch;
  if (home.center().x() < kSeamColumnLeft) return LayoutAnchor::kBelowSource;
  if (home.center().x() < kSeamColumnRight) return LayoutAnchor::kBelowSeam;
  return LayoutAnchor::kBelowPreview;
}

// The width the menu bar's menus take, measured as the style lays them out, whatever room the
// bar has at the moment.
int MenusWidth(const QMenuBar& bar) {
  const QStyle* style = bar.style();
  const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, &bar);
  int width = 2 * (style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, &bar) +
                   style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &bar));
  for (QAction* menu : bar.actions()) {
    if (!menu->isVisible()) continue;
    QStyleOptionMenuItem option;
    option.initFrom(&bar);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = menu->text();
    const QSize text = bar.fontMetrics().size(Qt::TextShowMnemonic, menu->text());
    width += style->sizeFromContents(QStyle::CT_MenuBarItem, &option, text, &bar).width() + spacing;
  }
  return width;
}

}  // namespace

QSize MainWindow::HomeClient() const {
  // The menu bar takes its height out of the default height; before the window is shown and
  // laid out, the bar's own estimate stands in for it.
  const int menu = menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
  return {kClientWidth, kClientHeight - menu};
}

void MainWindow::RecordLayoutHomes() {
  QWidget* client = centralWidget();
  for (QObject* child : client->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (!control || control->isWindow()) continue;
    const QRect home = control->geometry();
    laid_out_.push_back({control, home, static_cast<int>(AnchorFor(*control, home))});
  }
}

void MainWindow::PlacePictureDialog() {
  const QScreen* on = screen();
  if (!on) return;
  // The window manager's frame is known for this window once it is shown; the dialog's is
  // taken to be alike until it is shown too.
  const QRect client = geometry();
  const QRect outer = frameGeometry();
  QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                 outer.right() - client.right(), outer.bottom() - client.bottom());
  if (frame.isNull()) frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const auto on_screen = [](const QWidget* framed) {
    return framed ? QRect(framed->mapToGlobal(QPoint(0, 0)), framed->size()) : QRect();
  };
  const QRect preview = on_screen(findChild<QWidget*>("previewFrame"));
  const QSize dialog = picture_dialog_->sizeHint();
  const BesidePlacement placed = PlaceBeside(outer, on_screen(source_frame_) | preview, preview,
                                             dialog.grownBy(frame), on->availableGeometry());
  if (placed.owner != outer.topLeft() && !isMaximized() && !isFullScreen()) {
    // Moved by hand now, the window is not centred again once its frame is known.
    placed_with_frame_ = true;
    move(placed.owner);
  }
  // Before it is shown the dialog is placed by its client area.
  picture_dialog_->setGeometry(QRect(placed.frame + QPoint(frame.left(), frame.top()), dialog));
  dialog_frame_wanted_ = placed.frame;
  picture_dialog_->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_dialog_ && event->type() == QEvent::Move && dialog_frame_wanted_) {
    // Framed, the dialog's frame goes where it was meant to be, whatever frame it was given.
    const QRect outer = picture_dialog_->frameGeometry();
    if (picture_dialog_->isVisible() && outer != picture_dialog_->geometry()) {
      const QPoint wanted = *std::exchange(dialog_frame_wanted_, std::nullopt);
      if (outer.topLeft() != wanted) picture_dialog_->move(wanted);
    }
  }
  // The client area is the window's central widget, or the widget a small screen's scroll
  // area holds.
  const bool client = !laid_out_.empty() && watched == laid_out_.front().control->parentWidget();
  if (client && event->type() == QEvent::Resize) ApplyLayout();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ApplyLayout() {
  QWidget* client = laid_out_.front().control->parentWidget();
  const ClientLayout layout = LayoutFor(client->size(), HomeClient());
  for (const LaidOut& laid : laid_out_) {
    const QRect place = layout.Place(laid.home, static_cast<LayoutAnchor>(laid.anchor));
    if (auto* swatch = qobject_cast<ColourSwatch*>(laid.control)) {
      swatch->setFixedSize(place.size());
    }
    laid.control->setGeometry(place);
  }
  if (layout.image != image_shown_) {
    image_shown_ = layout.image;
    for (PictureDisplay* display : {source_image_, preview_image_}) {
      if (!display->image().isNull()) display->SetImage(display->image(), image_shown_);
    }
  }
  // A narrowed row has narrower boxes for its captions: their font steps down until each fits,
  // as the window's own did at the start. At the default size and above, the window's font.
  client->setFont(QFont());
  if (layout.squeeze < 1.0) {
    QFont font = this->font();
    for (int size = QFontInfo(font).pixelSize() - 1; size >= kSmallestFontPixels && !CaptionsFit();
         --size) {
      font.setPixelSize(size);
      client->setFont(font);
    }
  }
  FitSourceCaption();
  // The status text never pushes the menus into an overflow button.
  status_->setFixedWidth(std::clamp(width() - MenusWidth(*menuBar()), 0, kStatusWidth));
}

}  // namespace zarbex
