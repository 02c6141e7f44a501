// Placing windows on the screen.
#include "app/window_placement.h"

#include <algorithm>

namespace zarbex {

QRect PlaceOnScreen(QSize wanted, QMargins frame, QRect available) {
  const int frame_across = frame.left() + frame.right();
  const int frame_down = frame.top() + frame.bottom();
  const QSize client(std::max(1, std::min(available.width() - frame_across, wanted.width())),
                     std::max(1, std::min(available.height() - frame_down, wanted.height())));
  const QPoint corner(available.x() + (available.width() - client.width() - frame_across) / 2,
                      available.y() + (available.height() - client.height() - frame_down) / 2);
  return QRect(corner + QPoint(frame.left(), frame.top()), client);
}

}  // namespace zarbex
