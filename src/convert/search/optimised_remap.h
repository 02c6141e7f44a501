// The optimising method: the nearer-looking of two diffusions, then searched pixel by pixel for
// the screen that looks nearest the picture.
#pragma once

#include <span>

#include "convert/dither/dither_kernels.h"
#include "convert/dither/remap_image.h"
#include "convert/search/quality_score.h"
#include "imaging/raster_image.h"

namespace zarbex {

// The remaps the search may start from, each with the scan and matching that suit it best and
// the share of the strength it is made at; the first wins a tie. The gentler diffusion and the
// ordered pattern are quieter, which wins when the viewer sits near.
struct OptimisedStart {
  int method;
  ScanOrder scan;
  ColourMatch match;
  int percent = 100;  // of the strength asked for
  int strength(int asked) const { return asked * percent / 100; }
};
inline constexpr OptimisedStart kOptimisedStarts[] = {
    {kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual},
    {kDitherSierra24A, ScanOrder::kSerpentine, ColourMatch::kPerceptual},
    {kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 70},
    {kDitherBlueNoise, ScanOrder::kLeftToRight, ColourMatch::kPerceptual},
};

// In place: the image's area (empty: all of it) becomes the start, at its share of the
// strength, that scores best against the reference; the rest is left as it is. Its score;
// negative when there was no room to work.
double StartOptimised(RasterImage& image, std::span<const Colour> slots, int strength,
                      const QualityReference& reference, const PixelRect& area = {});

// In place: the start, then RefineScreen towards the image as it came, when it lies on the
// mode's grid, changing only the options' area. The options' reference chooses the start (none:
// the image as seen), and their progress follows and may stop the search. False when there
// was no room to work.
bool RemapOptimised(RasterImage& image, int mode, std::span<const Colour> slots, int strength,
                    const RemapOptions& options);

}  // namespace zarbex
