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

// Where a window that works on another goes, so that both are seen at once: the top-left
// corners of both frames.
struct BesidePlacement {
  QPoint owner;  // the owner's frame, moved only to make room
  QPoint frame;  // the new window's frame
};

// Places a frame of size `frame` beside the frame `owner`, whose part `shown` (the pictures)
// must stay in sight, on `available`: to the right of the owner, else to its left, lined up
// with its top; where neither side has room, to the right of the owner moved aside to make
// it (or to the left, if that moves it less); else below it, lined up with its left edge, the
// owner moved up if need be. Where the screen cannot hold both, the frame goes where it
// covers the least of `first` (the picture watched most), then of `shown`, the owner staying
// where it is.
BesidePlacement PlaceBeside(QRect owner, QRect shown, QRect first, QSize frame,
                            QRect available);

}  // namespace zarbex
