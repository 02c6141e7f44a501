// Many pictures converted with one settings value into one folder, several at a time, each
// picture's files committed together as a single run's are.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "convert/conversion/conversion_state.h"
#include "convert/files/file_identity.h"
#include "convert/machine/report_error.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/picture_limits.h"

namespace zarbex {

// Which files each picture gets in the folder, beside its dump and catalogue file.
struct BatchOutputs {
  bool disc = false;     // NAME.ssd, a disc that boots into the screen
  bool preview = false;  // NAME.png
};

// A picture of a batch: the file read, and the name its files take in the folder.
struct BatchPicture {
  std::string input;
  std::string name;  // the dump's file name; the others add their extension to it
};

// Names each picture's files after the picture's file name with its extension dropped. A name
// whose files would collide with another picture's, letter case aside (the folder may be on a
// file system that ignores it), gets "-2", "-3" and so on.
std::vector<BatchPicture> NameBatchPictures(const std::vector<std::string>& inputs,
                                            const BatchOutputs& outputs);

struct BatchRequest {
  ConversionSettings settings;
  PictureLimits limits;
  Choosing choosing = Choosing::kNothing;
  bool scoring = false;  // every result scored (for a report)
  std::string folder;
  BatchOutputs outputs;
  bool force = false;  // a dump may replace a file that is a picture
  int workers = 0;     // pictures converted at once; 0 for one per processor
};

struct BatchResult {
  enum class Outcome {
    kNotDone,    // stopped before its files were written: none of them changed
    kConverted,  // every file of the picture was written
    kFailed,     // none of its files changed, for the reasons reported
  };
  Outcome outcome = Outcome::kNotDone;
  std::string warning;              // the picture was read only in part
  std::vector<MadeReport> reports;  // why it failed
  std::string described;            // what the caller's description said of the result
};

// "converted 47, failed 2: NAME (reason), ...": each failure with the system's or decoder's
// words where there are any, the problems (folders that could not be searched) first.
std::string BatchSummary(const std::vector<BatchPicture>& pictures,
                         const std::vector<BatchResult>& results,
                         const std::vector<std::string>& problems = {});

class BatchConversion {
 public:
  // Told of each picture as a worker starts it and when it is done, one call at a time.
  struct Listener {
    std::function<void(int index)> started;
    std::function<void(int index, const BatchResult& result)> finished;
  };
  // Says what a run reports of a converted picture (its chosen settings, its score).
  using Describe = std::function<std::string(const ConversionState& state)>;

  BatchConversion(BatchRequest request, std::vector<BatchPicture> pictures);

  // Converts every picture, going on past any that fails, and returns the results in the
  // pictures' order; a picture not reached before Stop is not done. The
  // results are those of converting each picture alone, whatever the number of workers.
  std::vector<BatchResult> Run(const Describe& describe, const Listener& listener);

  // From any thread: no picture starts writing its files after this, and it returns once none
  // is writing, so that every file in the folder is then either complete or as it was.
  void Stop();

  const std::vector<BatchPicture>& pictures() const { return pictures_; }

 private:
  BatchResult Convert(int index, const Describe& describe);

  BatchRequest request_;
  std::vector<BatchPicture> pictures_;
  std::vector<NamedFile> read_;  // every picture's file: none is ever written over
  std::atomic<bool> stopped_{false};
  std::shared_mutex writing_;  // held shared by each commit, whole by Stop
  std::mutex listening_;
  // The memory the pictures being decoded may take at once: a large picture waits for the
  // others, so that a batch needs no more than the largest of its single runs would.
  std::mutex memory_mutex_;
  std::condition_variable memory_freed_;
  std::int64_t memory_in_use_ = 0;
};

}  // namespace zarbex
