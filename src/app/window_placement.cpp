// Placing windows on the screen.
#include "app/window_placement.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zarbex {

QRect PlaceOnScreen(QSize wanted, QMargins frame, QRect available) {
  const int frame_across = frame.left() + frame.right();
  const int frame_down = frame.top() + frame.bottom();
  // The client is the wanted size cut to what the free area leaves once the frame is taken off,
  // and at least 1 pixel each way: wanted 800 x 700 on a 1024 x 600 area, with a frame of 4 at the
  // sides and bottom and 26 at the top, gives 800 x 570.
  const QSize client(std::max(1, std::min(available.width() - frame_across, wanted.width())),
                     std::max(1, std::min(available.height() - frame_down, wanted.height())));
  // The framed window is centred: in that example x is (1024 - 800 - 8) / 2 = 108 and y is (600 -
  // 570 - 30) / 2 = 0.
  const QPoint corner(available.x() + (available.width() - client.width() - frame_across) / 2,
                      available.y() + (available.height() - client.height() - frame_down) / 2);
  // The result is the client's rect, so the frame's corner is moved in by its left and top: (112,
  // 26).
  return QRect(corner + QPoint(frame.left(), frame.top()), client);
}

BesidePlacement PlaceBeside(QRect owner, QRect shown, QRect first, QSize frame,
                            QRect available) {
  // clamp_x and clamp_y keep a rect of the frame's size inside the area; QRect's right and bottom
  // are inclusive, hence the + 1.
  const auto clamp = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };
  const auto clamp_x = [&](int x) {
    return clamp(x, available.left(), available.right() + 1 - frame.width());
  };
  const auto clamp_y = [&](int y) {
    return clamp(y, available.top(), available.bottom() + 1 - frame.height());
  };
  // A place is clear only when frame and owner both lie inside the area and do not overlap; rects
  // that only share an edge do not intersect, so a frame at right() + 1 is clear.
  const auto clear = [&](QRect placed_owner, QPoint corner) {
    const QRect placed(corner, frame);
    return available.contains(placed) && available.contains(placed_owner) &&
           !placed.intersects(placed_owner);
  };
  const QPoint stay = owner.topLeft();

  // Beside the owner as it is.
  const QPoint right(owner.right() + 1, clamp_y(owner.top()));
  if (clear(owner, right)) return {stay, right};
  const QPoint left(owner.left() - frame.width(), clamp_y(owner.top()));
  if (clear(owner, left)) return {stay, left};

  // Beside it, moved across just far enough.
  if (owner.width() + frame.width() <= available.width()) {
    // to_left is the owner's x that leaves exactly the frame's width free at the area's right,
    // to_right the x that leaves it free at the left.
    const int to_left = available.right() + 1 - frame.width() - owner.width();
    const int to_right = available.left() + frame.width();
    const int y = clamp_y(owner.top());
    // Traced on an area from 0 to 1919, an owner 1400 wide at x 300 and a frame 400 wide: to_left
    // 120 is 180 away and to_right 400 is 100 away, so the owner goes to 400 and the frame to 0.
    if (owner.left() - to_left <= to_right - owner.left()) {
      const QRect moved(QPoint(to_left, owner.top()), owner.size());
      return {moved.topLeft(), QPoint(moved.right() + 1, y)};
    }
    return {QPoint(to_right, owner.top()), QPoint(available.left(), y)};
  }

  // Below it, as it is or moved up just far enough.
  const QPoint below(clamp_x(owner.left()), owner.bottom() + 1);
  if (clear(owner, below)) return {stay, below};
  if (owner.height() + frame.height() <= available.height()) {
    // Moved up, the owner's bottom meets the area's bottom less the frame's height; the frame sits
    // just under it, at the owner's left clamped across.
    const int top = available.bottom() + 1 - frame.height() - owner.height();
    return {QPoint(owner.left(), top), QPoint(below.x(), top + owner.height())};
  }

  // The screen holds not both: beside the owner slid away as far as the screen allows, or
  // below it as it is, wherever hides the least of the pictures.
  const int slid_left = std::min(owner.left(), available.left());
  // Each slide only moves the owner toward that edge of the area, never back from it when it is
  // already past.
  const int slid_right = std::max(owner.left(), available.right() + 1 - owner.width());
  struct Candidate {
    QPoint owner;
    QPoint frame;
  };
  // The owner slid left with the frame at its right, the owner slid right with the frame at the
  // area's left, the frame below the owner, and the frame below the pictures; each frame is
  // clamped into the area.
  const Candidate places[] = {
      {{slid_left, owner.top()}, {clamp_x(slid_left + owner.width()), clamp_y(owner.top())}},
      {{slid_right, owner.top()}, {available.left(), clamp_y(owner.top())}},
      {stay, {below.x(), clamp_y(below.y())}},
      {stay, {below.x(), clamp_y(shown.bottom() + 1)}},
  };
  const auto area = [](QRect rect) { return static_cast<long long>(rect.width()) * rect.height(); };
  // first and shown move with the owner before the hidden areas are measured; pairs compare first
  // before shown, so shown only breaks ties.
  const auto covered = [&](const Candidate& place) {
    const QPoint moved = place.owner - stay;
    const QRect placed(place.frame, frame);
    return std::pair(area(first.translated(moved).intersected(placed)),
                     area(shown.translated(moved).intersected(placed)));
  };
  // min_element keeps the earliest of equal candidates, so on a full tie the owner slides left.
  const Candidate& least = *std::min_element(
      std::begin(places), std::end(places),
      [&](const Candidate& a, const Candidate& b) { return covered(a) < covered(b); });
  return {least.owner, least.frame};
}

}  // namespace zarbex
