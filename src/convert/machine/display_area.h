// The machine's display area, which every screen mode fills or, in mode 7, nearly fills: 640
// units across and 512 lines down (the interlaced frame's lines; 256 a field).
#pragma once

namespace zarbex {

inline constexpr int kDisplayUnits = 640;
inline constexpr int kDisplayLines = 512;

}  // namespace zarbex
