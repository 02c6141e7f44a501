/*
 * Builds the text the converter prints about a finished conversion and writes it out. ReportLines
 * puts together the best line, the palette line and the score line in that order, as the options
 * ask. Printed writes and flushes such text, and on failure reports it on err with errno's reason.
 * ChoosingFor maps the options to the single Choosing the state uses.
 */
#include "cli/run_reports.h"

#include <cerrno>
#include <cstdio>

#include "convert/dither/dither_kernels.h"
#include "convert/files/system_reason.h"

namespace zarbex {
namespace {

std::string PaletteLine(const ConversionSettings& settings) {
  const PaletteTable::Row& row = settings.palette_row();
  // Only the row's first `colours` entries are the mode's slots, so a four-colour mode prints four
  // names.
  return PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) + '\n';
}

// What --best chose, on one line.
std::string BestLine(const ConversionState& converted) {
  const ConversionSettings& settings = converted.settings();
  const PaletteTable::Row& row = settings.palette_row();
  char score[32];
  std::snprintf(score, sizeof score, "%.3f", converted.score());
  char distance[32];
  std::snprintf(distance, sizeof distance, "%g", settings.viewing_distance);
  return std::string("best: ") + FindDitherMethod(settings.method)->name + ", " +
         (settings.scan == ScanOrder::kSerpentine ? "serpentine" : "left to right") + ", " +
         (settings.match == ColourMatch::kPerceptual ? "perceptual" : "classic") +
         ", palette " +
         PaletteNames({row.begin(), row.begin() + settings.screen_mode().colours}) +
         ", strength " + std::to_string(settings.strength) + ", viewing distance " +
         distance + ", score " + score + "\n";
}

}  // namespace

// The reason is taken from the first write that failed, which for a long text is not the flush.
bool Printed(std::ostream& out, const std::string& text, std::ostream& err) {
  // errno is cleared so that a value left from earlier calls is not reported as this write's
  // reason. If it is still 0, no reason line is printed.
  errno = 0;
  out << text;
  out.flush();
  if (out) return true;
  const int error_number = errno;
  err << "zarbex-convert: cannot write to standard output\n";
  if (error_number != 0) err << "zarbex-convert: " << SystemReason(error_number) << '\n';
  return false;
}

Choosing ChoosingFor(const ConvertOptions& options) {
  // options.best decides alone; auto_palette is looked at only without it.
  if (options.best) {
    return options.best_strength ? Choosing::kBestSettingsAndStrength : Choosing::kBestSettings;
  }
  switch (options.auto_palette) {
    case 1: return Choosing::kAutoPaletteFirst;
    case 2: return Choosing::kAutoPaletteSecond;
    case kBestAutoPalette: return Choosing::kBestPalette;
    // Any auto_palette value other than 1, 2 and kBestAutoPalette chooses nothing.
    default: return Choosing::kNothing;
  }
}

std::string ReportLines(const ConversionState& converted, const ConvertOptions& options) {
  // The best line comes first, so that the palette and score lines follow it when several are
  // asked for.
  std::string lines = options.best ? BestLine(converted) : "";
  if (options.print_palette) lines += PaletteLine(converted.settings());
  if (options.print_score) {
    char score[32];
    std::snprintf(score, sizeof score, "score: %.3f\n", converted.score());
    lines += score;
  }
  return lines;
}

}  // namespace zarbex
