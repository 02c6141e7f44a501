#include "convert/conversion/batch_conversion.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "convert/conversion/convert_file.h"
#include "convert/conversion/run_outputs.h"
#include "convert/files/file_identity.h"
#include "convert/files/output_plan.h"
#include "convert/files/screen_file.h"
#include "imaging/decoder_registry.h"
#include "imaging/find_pictures.h"
#include "imaging/picture_file.h"

namespace zarbex {
namespace fs = std::filesystem;

namespace {

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The file names a picture named `name` takes in the folder.
std::vector<std::string> FilesNamed(const std::string& name, const BatchOutputs& outputs) {
  std::vector<std::string> files = {name, name + ".inf"};
  if (outputs.disc) files.push_back(name + ".ssd");
  if (outputs.preview) files.push_back(name + ".png");
  return files;
}

std::string PathIn(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

// What decoding a picture may hold at once at the most, by its header: the library's own
// working memory, and the whole picture unless smooth scaling has it reduced as it is read (then
// a reduced copy at the most). 0 for a file no decoder takes (it fails on its own).
std::int64_t DecodingMemory(const std::string& path, const ConversionSettings& settings,
                            const PictureLimits& limits) {
  const std::optional<PictureFile> file = PictureFile::Open(path, limits, nullptr);
  if (!file) return 0;
  for (const PictureDecoder* decoder : PictureDecoderRegistry().decoders()) {
    if (const auto session = decoder->Probe(*file, limits)) {
      const std::int64_t whole = std::int64_t{session->width()} * session->height() * 4;
      const bool reduced = settings.smooth_scaling && session->reducing() != Reducing::kNone;
      return (reduced ? whole / 16 : whole) + session->working_bytes();
    }
    if (decoder->ClaimsAlone(file->head())) return 0;
  }
  return 0;
}

// The memory the pictures a batch decodes at once may take together.
constexpr std::int64_t kBatchMemory = std::int64_t{600} << 20;

// The system's or decoder's words where there are any: the reason proper names the picture,
// which the summary names already.
std::string ShortReason(const BatchResult& result) {
  if (result.reports.empty()) return "failed";
  const MadeReport& report = result.reports.front();
  return report.detail.empty() ? report.reason : report.detail;
}

}  // namespace

std::vector<BatchPicture> NameBatchPictures(const std::vector<std::string>& inputs,
                                            const BatchOutputs& outputs) {
  std::set<std::string> taken;  // every file name given out, lowered
  std::vector<BatchPicture> pictures;
  for (const std::string& input : inputs) {
    std::string stem = fs::path(input).stem().string();
    // A name of dots alone would be no file of its own.
    if (stem.empty() || stem == "." || stem == "..") stem = "picture";
    std::string name = stem;
    for (int suffix = 2;; ++suffix) {
      const std::vector<std::string> files = FilesNamed(name, outputs);
      if (std::none_of(files.begin(), files.end(),
                       [&](const std::string& file) { return taken.count(Lowered(file)); })) {
        for (const std::string& file : files) taken.insert(Lowered(file));
        break;
      }
      name = stem + "-" + std::to_string(suffix);
    }
    pictures.push_back({input, name});
  }
  return pictures;
}

BatchConversion::BatchConversion(BatchRequest request, std::vector<BatchPicture> pictures)
    : request_(std::move(request)), pictures_(std::move(pictures)) {
  for (const BatchPicture& picture : pictures_) {
    read_.push_back({"INPUT", picture.input});
  }
}

BatchResult BatchConversion::Convert(int index, const Describe& describe) {
  const BatchPicture& picture = pictures_[index];
  BatchResult result;
  ReportCapture capture;
  const auto failed = [&] {
    result.reports = capture.Take();
    result.outcome = BatchResult::Outcome::kFailed;
    return result;
  };
  RunOutputs files;
  files.dump = PathIn(request_.folder, picture.name);
  if (request_.outputs.disc) files.disc = files.dump + ".ssd";
  if (request_.outputs.preview) files.preview = files.dump + ".png";
  // Each file is checked as a single run checks its outputs: never one of the pictures read,
  // never a picture unless forced.
  std::vector<NamedFile> written = {{"OUTPUT", files.dump},
                                    {"OUTPUT.inf", CatalogueFilePath(files.dump)}};
  if (!files.disc.empty()) written.push_back({"--disc", files.disc});
  if (!files.preview.empty()) written.push_back({"--preview", files.preview});
  if (const auto clash = FindFileClash(read_, written)) {
    ReportError(clash->written.role + " '" + clash->written.path + "' is the same file as " +
                clash->other.role + " '" + clash->other.path + "'");
    return failed();
  }
  if (!request_.force && IsPictureFile(files.dump)) {
    ReportError("'" + files.dump + "' is a picture: the batch would replace it with a screen " +
                "dump (--force replaces it)");
    return failed();
  }
  if (stopped_) return result;
  // One larger than all the memory a batch shares runs alone.
  const std::int64_t memory =
      std::min(DecodingMemory(picture.input, request_.settings, request_.limits), kBatchMemory);
  {
    std::unique_lock lock(memory_mutex_);
    memory_freed_.wait(lock, [&] {
      return memory_in_use_ == 0 || memory_in_use_ + memory <= kBatchMemory;
    });
    memory_in_use_ += memory;
  }
  // Given back once the state holding the picture has gone, whichever way this returns.
  struct MemoryReturned {
    BatchConversion& batch;
    std::int64_t memory;
    ~MemoryReturned() {
      {
        const std::lock_guard lock(batch.memory_mutex_);
        batch.memory_in_use_ -= memory;
      }
      batch.memory_freed_.notify_all();
    }
  } const returned{*this, memory};
  ConvertedFile converted = ConvertPictureFile(picture.input, request_.settings, request_.limits,
                                               request_.choosing, request_.scoring);
  result.warning = converted.warning;
  // A conversion that reported anything is not saved, as a single run's is not.
  result.reports = capture.Take();
  if (!converted.state || !result.reports.empty()) {
    result.outcome = BatchResult::Outcome::kFailed;
    return result;
  }
  OutputPlan plan;
  if (!PlanRunOutputs(plan, *converted.state, files)) return failed();
  {
    const std::shared_lock writing(writing_);
    if (stopped_) return result;
    if (!plan.Commit({&picture.input, 1})) return failed();
  }
  result.outcome = BatchResult::Outcome::kConverted;
  if (describe) result.described = describe(*converted.state);
  return result;
}

std::vector<BatchResult> BatchConversion::Run(const Describe& describe,
                                              const Listener& listener) {
  const int count = static_cast<int>(pictures_.size());
  std::vector<BatchResult> results(count);
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int index = next++; index < count && !stopped_; index = next++) {
      {
        const std::lock_guard listening(listening_);
        if (listener.started) listener.started(index);
      }
      results[index] = Convert(index, describe);
      const std::lock_guard listening(listening_);
      if (listener.finished) listener.finished(index, results[index]);
    }
  };
  int workers = request_.workers > 0 ? request_.workers
                                     : static_cast<int>(std::thread::hardware_concurrency());
  workers = std::clamp(workers, 1, std::max(count, 1));
  std::vector<std::thread> threads;
  for (int k = 1; k < workers; ++k) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return results;
}

void BatchConversion::Stop() {
  stopped_ = true;
  // Waits for every commit under way: once it has the lock whole, none is writing and none
  // will start.
  const std::unique_lock writing(writing_);
}

std::string BatchSummary(const std::vector<BatchPicture>& pictures,
                         const std::vector<BatchResult>& results,
                         const std::vector<std::string>& problems) {
  int converted = 0;
  std::string failures;
  const auto add = [&failures](const std::string& what) {
    failures += (failures.empty() ? ": " : ", ") + what;
  };
  for (const std::string& problem : problems) add(problem);
  for (std::size_t k = 0; k < results.size(); ++k) {
    switch (results[k].outcome) {
      case BatchResult::Outcome::kConverted: ++converted; break;
      case BatchResult::Outcome::kFailed:
        add(pictures[k].input + " (" + ShortReason(results[k]) + ")");
        break;
      case BatchResult::Outcome::kNotDone: break;
    }
  }
  const std::size_t failed =
      problems.size() +
      std::count_if(results.begin(), results.end(), [](const BatchResult& result) {
        return result.outcome == BatchResult::Outcome::kFailed;
      });
  return "converted " + std::to_string(converted) + ", failed " + std::to_string(failed) +
         failures;
}


}  // namespace zarbex
