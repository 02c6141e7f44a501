// A conversion view that shows nothing, for benchmarks that drive the conversion state alone.
#pragma once

#include "convert/conversion/conversion_view.h"

namespace zarbex {

class NullView : public ConversionView {
 public:
  explicit NullView(int strength = 50) : strength_(strength) {}
  void ShowSourceImage(const RasterImage*) override {}
  void ShowPreviewImage(const RasterImage*) override {}
  void SetSourceCaption(const std::string&) override {}
  void ShowPaletteSwatches(const PaletteTable&, int) override {}
  int CurrentStrength() override { return strength_; }

 private:
  int strength_;
};

}  // namespace zarbex
