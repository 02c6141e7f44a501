// The one drawing state of the program: at most one image is open for pixel operations.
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

namespace drawing_internal {
// Called by an image as it is destroyed so the drawing state never points at freed memory.
void ForgetImage(const RasterImage* image);
}  // namespace drawing_internal

}  // namespace zarbex
