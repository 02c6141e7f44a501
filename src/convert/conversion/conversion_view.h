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
};

// A view that shows nothing: for a state driven without a window, as the command line drives it.
class HeadlessView final : public ConversionView {
 public:
  void ShowSourceImage(const RasterImage*) override {}
  void ShowPreviewImage(const RasterImage*) override {}
  void SetSourceCaption(const std::string&) override {}
  void ShowPaletteSwatches(const PaletteTable&, int) override {}
};

}  // namespace zarbex
