// The end of the conversion that may take seconds: the palette, or every setting, chosen by the
// score when asked, then the remap and the preview. It owns everything it reads, so the state
// may hand it to another thread and go on; what it reports is kept for the state's own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/machine/report_error.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/image_rect.h"
#include "imaging/raster_image.h"
#include "imaging/source_picture.h"

namespace zarbex {

class WorkToken;

// What a run chooses by the score before it remaps.
enum class Search {
  kNone,
  kBestPalette,   // the mode's palette, with the settings' method
  kBestSettings,  // the method, scan order, colour matching and palette
  kBestSettingsAndStrength,  // those and the strength
};

struct RemapWork {
  std::shared_ptr<const RasterImage> working;  // never changed while the work holds it
  PixelRect area;                              // the part of it that shows the picture
  // What the score is measured against (ScoreReference); none scores nothing, and the
  // optimising method then starts from the working copy as seen, without progress.
  std::shared_ptr<const SourcePicture> picture;
  ConversionSettings settings;
  Search search = Search::kNone;
  bool score = false;  // whether the result is scored even when nothing else needs the reference
  int threads = 0;     // the searches' threads; 0 for one a processor
  // The routine a search names when its reference cannot be made.
  std::string routine = "ScoreReference";
};

struct RemapResult {
  // False when a search was stopped before it found anything: nothing else is set.
  bool done = false;
  ConversionSettings settings;             // the work's, with what a search chose
  std::unique_ptr<RasterImage> remapped;   // none after a failure, which was reported
  std::unique_ptr<RasterImage> preview;    // none when it could not be made
  double score;                            // NaN when nothing was scored
  std::vector<MadeReport> reports;         // made while it ran, in order, for ReportAgain
};

// Runs the work, reporting its progress to the token and stopping when the token is cancelled:
// a stopped search finds nothing, a stopped optimising method keeps the nearest screen so far.
RemapResult RunRemapWork(const RemapWork& work, WorkToken& token);

}  // namespace zarbex
