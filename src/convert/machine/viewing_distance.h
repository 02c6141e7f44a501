// How far the viewer sits from the picture, in picture heights: the one parameter of the eye's
// model that the searches by the score see through.
#pragma once

namespace zarbex {

// From close to a window on a monitor to across a room.
inline constexpr double kMinViewingDistance = 1.5;
inline constexpr double kMaxViewingDistance = 12.0;
// A viewer at a desk: a picture 20 cm tall on a monitor seen from 70 cm.
inline constexpr double kDefaultViewingDistance = 3.5;

// The distances the window names, nearest first.
struct NamedViewingDistance {
  const char* label;
  double distance;
};
inline constexpr NamedViewingDistance kNamedViewingDistances[] = {
    {"Close (emulator window)", 2.0},  // a window filling most of a monitor, at arm's length
    {"Desk (monitor)", kDefaultViewingDistance},
    {"Room (television)", 7.0},  // a 14-inch set from across a small room
};

}  // namespace zarbex
