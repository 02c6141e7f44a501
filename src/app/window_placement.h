// Where a top-level window goes: centred on the screen's free area, and never larger than it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace zarbex {

// The client geometry for a window that wants a client of `wanted`, framed by `frame`, on a
// screen whose free area is `available`. Where the framed window is larger than that area its
// client is cut so that the frame fits; the frame is then centred, so its title bar, menu and
// close box are all on the screen.
QRect PlaceOnScreen(QSize wanted, QMargins frame, QRect available);

// The top-left corner of a frame of size `frame` placed beside the frame `owner` so that both are
// seen at once: to the right of it, else to the left, else below, else above, each lined up with
// the owner's top or left edge and kept on `available`. Where no side has room, the side that
// covers least of the owner.
QPoint PlaceBeside(QRect owner, QSize frame, QRect available);

}  // namespace zarbex
