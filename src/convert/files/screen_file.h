// Saving a screen: the dump and its .inf catalogue file, written and committed together.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "convert/files/output_plan.h"
#include "convert/machine/screen_encoder.h"
#include "convert/machine/screen_mode.h"
#include "imaging/raster_image.h"

namespace zarbex {

// Where the catalogue file of a dump saved at path goes: beside the file the save replaces
// (the file a link points at), with ".inf" appended to that file's name.
std::string CatalogueFilePath(const std::string& path);

// Adds the dump for path and its catalogue file to a plan; false, reported with the routine's
// name, when the screen cannot be encoded.
bool PlanBBCScreen(OutputPlan& plan, const RasterImage& image, int mode,
                   const PaletteTable& palette, const std::string& path, const char* routine);

// Writes the dump at path and the catalogue line at CatalogueFilePath(path). Both are written
// and synced beside their targets first and moved into place together (CommitTogether), so a
// failed save leaves both earlier files as they were. Every failure is reported, with the
// system's reason as the detail; the result says whether both files were written. A bad mode is
// reported before any file is touched. Neither file may be one of `sources` (the pictures the
// image was made from) or the other: such a save is refused before anything is written.
bool WriteBBCScreen(const RasterImage& image, int mode, const PaletteTable& palette,
                    const std::string& path, std::span<const std::string> sources = {});

// Asks for a path (empty means cancelled). The window shows its save dialog; tests answer.
using SavePathRequester = std::function<std::string()>;

// Does nothing without an image (no question is asked); otherwise asks for a path and writes
// the screen there, never over one of `sources`. A cancelled question writes and reports
// nothing. Whether both files were written.
bool SaveBBCScreen(const RasterImage* image, int mode, const PaletteTable& palette,
                   const SavePathRequester& ask_path, std::span<const std::string> sources = {});

}  // namespace zarbex
