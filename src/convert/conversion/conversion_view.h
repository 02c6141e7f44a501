// What the conversion state needs from the window side: the only way it reaches the screen.
#pragma once

#include <string>

#include "convert/machine/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

class ConversionView {
 public:
  virtual ~ConversionView() = default;

  // None clears the control. The view copies what it needs: the image may be released as soon
  // as the call returns.
  virtual void ShowSourceImage(const RasterImage* image) = 0;
  virtual void ShowPreviewImage(const RasterImage* image) = 0;
  virtual void SetSourceCaption(const std::string& text) = 0;
  // Repaints the eight swatches from the mode's row and makes the mode's slots clickable.
  virtual void ShowPaletteSwatches(const PaletteTable& palette, int mode) = 0;
  // The strength control's position, 0 to 100.
  virtual int CurrentStrength() = 0;
  // An operation that takes seconds (the optimising method, the best palette search) reports
  // the fraction done, never going back, on this thread; false asks it to stop. EndProgress
  // follows the last report of the operation, however it ended.
  virtual bool ShowProgress(double /*fraction*/) { return true; }
  virtual void EndProgress() {}
};

}  // namespace zarbex
