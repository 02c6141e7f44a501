// Placing windows on the screen.
#include "app/window_placement.h"

#include <algorithm>
#include <iterator>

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

QPoint PlaceBeside(QRect owner, QSize frame, QRect available) {
  // Slid along its side to stay on the screen, but never off its top or left.
  const auto clamp_x = [&](int x) {
    return std::max(available.left(), std::min(x, available.right() + 1 - frame.width()));
  };
  const auto clamp_y = [&](int y) {
    return std::max(available.top(), std::min(y, available.bottom() + 1 - frame.height()));
  };
  // Each side's place, kept on the screen; the first that covers least of the owner wins.
  const QPoint sides[] = {
      {clamp_x(owner.right() + 1), clamp_y(owner.top())},
      {clamp_x(owner.left() - frame.width()), clamp_y(owner.top())},
      {clamp_x(owner.left()), clamp_y(owner.bottom() + 1)},
      {clamp_x(owner.left()), clamp_y(owner.top() - frame.height())},
  };
  const auto covered = [&](QPoint corner) {
    const QRect both = owner.intersected(QRect(corner, frame));
    return static_cast<long long>(both.width()) * both.height();
  };
  return *std::min_element(std::begin(sides), std::end(sides),
                           [&](QPoint a, QPoint b) { return covered(a) < covered(b); });
}

}  // namespace zarbex
