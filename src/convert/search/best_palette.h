// Choosing a mode's palette by how the result looks: every choice of the mode's number of colours
// from the eight fixed colours is remapped with the current method and scored.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "convert/search/quality_score.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Every choice of `count` of the eight fixed colours, each in ascending order of fixed colour
// (so black, when chosen, is slot 0), the choices in lexicographic order of those indices:
// 70 of four, 28 of two, one of eight.
std::vector<std::vector<Colour>> CandidatePalettes(int count);

struct BestPalette {
  bool found = false;           // false when stopped, or the settings' method remaps nothing
  std::vector<Colour> colours;  // the mode's slots, in order
  double score = 0;             // of the result with them
};

// Remaps the working copy's picture area with each candidate palette of the settings' mode, the
// rest in the border slot's colour, with the settings' method, strength, scan and matching (the
// optimising method with the diffusion it starts from; refining is left to the remap that
// follows), and keeps the palette whose result scores best against the reference, the first
// candidate winning ties. Where there is a border, the border's colour, when a candidate holds
// it, stays in the border's slot. Uses the threads given (0: every processor) and comes out the
// same on any number. The progress is called on the calling thread; false stops the search,
// which then finds nothing.
BestPalette FindBestPalette(const RasterImage& working, const PixelRect& area,
                            const QualityReference& reference,
                            const ConversionSettings& settings,
                            const std::function<bool(double fraction)>& progress = {},
                            int threads = 0);

// Every candidate the same search tries (or only those given), with its score, the best first
// (ties in candidate order); none when it was stopped or nothing could be tried.
struct RankedPalette {
  std::vector<Colour> colours;
  double score = 0;
};
std::vector<RankedPalette> RankPalettes(const RasterImage& working, const PixelRect& area,
                                        const QualityReference& reference,
                                        const ConversionSettings& settings,
                                        const std::function<bool(double fraction)>& progress = {},
                                        int threads = 0,
                                        std::vector<std::vector<Colour>> candidates = {});

// Puts the colours into slots 0..n-1 of the settings' mode's row.
void UsePalette(ConversionSettings& settings, const std::vector<Colour>& colours);

// The working copy's area remapped with the settings, the rest filled with the border slot's
// colour, touching nothing shared so that several may run at once; the optimising method only
// makes its start. None when there is no room. Its score against the reference goes to *score.
std::unique_ptr<RasterImage> ScoredRemap(const RasterImage& working, const PixelRect& area,
                                         const ConversionSettings& settings,
                                         const QualityReference& reference, double& score);

}  // namespace zarbex
