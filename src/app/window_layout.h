// Where the main window's controls go for a size of its client area. At the default size they
// are where they were made; in a larger window the two images grow by whole multiples of
// 320 x 256 and the controls keep their places beside and below them; on a screen too small
// for the default, the images shrink to a fraction and the row below them narrows with them.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zarbex {

// What a control keeps its place relative to.
enum class LayoutAnchor {
  kSourceImage,   // the source image and its frame: they grow with the images
  kPreviewImage,  // the preview image and its frame: they grow, and move as the source grows
  kBelowSource,   // the row below: under the source image's left edge
  kBelowSeam,     // under the seam between the two images
  kBelowPreview,  // under the preview image's right edge
  kSwatch,        // a palette swatch: under the seam, and square when the row narrows
};

struct ClientLayout {
  // The default size of an image; the client area's default size is the images' plus a fixed
  // margin across and down.
  static constexpr int kImageWidth = 320;
  static constexpr int kImageHeight = 256;
  // The smallest fraction, in 64ths of the default, the images shrink to: below it the
  // controls of the narrowed row would no longer be readable, and the client area scrolls.
  static constexpr int kSmallestSixtyFourths = 52;
  // The frames' distance from the sides of the client area.
  static constexpr int kMargin = 5;

  QSize image{kImageWidth, kImageHeight};  // the size each image is shown at
  QPoint origin;                           // the layout's top left corner in the client area
  // The narrowing of the row below the images: 1, or less when the images are smaller than
  // their default.
  double squeeze = 1.0;

  // Where a control made at `home` (its place in the default layout) goes.
  QRect Place(QRect home, LayoutAnchor anchor) const;
  // The client size this layout fills, for a default client size of `home_client`.
  QSize Size(QSize home_client) const;
};

// The layout for a client area of `client`, whose default size is `home_client`: the largest
// whole multiple of the default images that fits, centred; below the default, the largest
// fraction (keeping the images' 5:4 shape) that fits; and never below the smallest fraction.
ClientLayout LayoutFor(QSize client, QSize home_client);

// The smallest client area whose layout needs no scrolling.
QSize SmallestClient(QSize home_client);

}  // namespace zarbex
