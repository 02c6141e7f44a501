// The main window's layout for a size of its client area.
#include "app/window_layout.h"

#include <algorithm>
#include <cmath>

namespace zarbex {
namespace {

// The parts of the default client area that are not the two images.
QSize FixedPart(QSize home_client) {
  return {home_client.width() - 2 * ClientLayout::kImageWidth,
          home_client.height() - ClientLayout::kImageHeight};
}

// A 64th of the default image is 5 x 4 pixels, so every fraction keeps the 5:4 shape exactly.
constexpr int kSixtyFourthWidth = ClientLayout::kImageWidth / 64;
constexpr int kSixtyFourthHeight = ClientLayout::kImageHeight / 64;

}  // namespace

QRect ClientLayout::Place(QRect home, LayoutAnchor anchor) const {
  const int grow_across = image.width() - kImageWidth;
  const int grow_down = image.height() - kImageHeight;
  QRect placed;
  switch (anchor) {
    case LayoutAnchor::kSourceImage:
      placed = QRect(home.topLeft(), home.size() + QSize(grow_across, grow_down));
      break;
    case LayoutAnchor::kPreviewImage:
      placed = QRect(home.topLeft() + QPoint(grow_across, 0),
                     home.size() + QSize(grow_across, grow_down));
      break;
    case LayoutAnchor::kBelowSource:
    case LayoutAnchor::kBelowSeam:
    case LayoutAnchor::kBelowPreview:
    case LayoutAnchor::kSwatch:
      if (squeeze < 1.0) {
        // The whole row narrows evenly between the margins, each edge moved alike, so that
        // neighbours never overlap and the row's ends stay under the frames' ends; heights
        // stay, but a swatch stays square.
        const auto narrowed = [this](int x) {
          return kMargin + static_cast<int>(std::lround((x - kMargin) * squeeze));
        };
        const int left = narrowed(home.left());
        const int right = narrowed(home.left() + home.width());
        const int height = anchor == LayoutAnchor::kSwatch ? right - left : home.height();
        placed = QRect(left, home.top() + grow_down, right - left, height);
      } else {
        const int shift = anchor == LayoutAnchor::kBelowSource    ? 0
                          : anchor == LayoutAnchor::kBelowPreview ? 2 * grow_across
                                                                  : grow_across;
        placed = home.translated(shift, grow_down);
      }
      break;
  }
  return placed.translated(origin);
}

QSize ClientLayout::Size(QSize home_client) const {
  return QSize(2 * image.width(), image.height()) + FixedPart(home_client);
}

ClientLayout LayoutFor(QSize client, QSize home_client) {
  const QSize fixed = FixedPart(home_client);
  const int across = client.width() - fixed.width();  // the room for the two images
  const int down = client.height() - fixed.height();  // and for their height
  ClientLayout layout;
  const int whole = std::min(across / (2 * ClientLayout::kImageWidth),
                             down / ClientLayout::kImageHeight);
  if (whole >= 1) {
    layout.image = QSize(ClientLayout::kImageWidth, ClientLayout::kImageHeight) * whole;
  } else {
    const int sixty_fourths =
        std::clamp(std::min(across / (2 * kSixtyFourthWidth), down / kSixtyFourthHeight),
                   ClientLayout::kSmallestSixtyFourths, 63);
    layout.image = QSize(kSixtyFourthWidth, kSixtyFourthHeight) * sixty_fourths;
    layout.squeeze = static_cast<double>(layout.Size(home_client).width() - 2 * ClientLayout::kMargin) /
                     (home_client.width() - 2 * ClientLayout::kMargin);
  }
  // What the layout does not fill is shared out evenly on both sides.
  const QSize size = layout.Size(home_client);
  layout.origin = QPoint(std::max(0, (client.width() - size.width()) / 2),
                         std::max(0, (client.height() - size.height()) / 2));
  return layout;
}

QSize SmallestClient(QSize home_client) {
  ClientLayout smallest;
  smallest.image = QSize(kSixtyFourthWidth, kSixtyFourthHeight) *
                   ClientLayout::kSmallestSixtyFourths;
  return smallest.Size(home_client);
}

}  // namespace zarbex
