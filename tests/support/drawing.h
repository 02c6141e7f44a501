// A drawing state for per-pixel reference code in tests: at most one image is open for pixel
// operations, and it must outlive its opening.
#pragma once

#include "imaging/colour.h"

namespace zarbex {

class RasterImage;

// Closes any open image, then opens this one. False, with nothing open, for none.
bool BeginDrawing(RasterImage* image);
void EndDrawing();

// InvalidColour outside the image or with nothing open.
Colour ReadPixel(int x, int y);
// Writes and fills outside the image, or with nothing open, change nothing.
void WritePixel(int x, int y, Colour colour);
void FillBox(int x, int y, int w, int h, Colour colour);

}  // namespace zarbex
