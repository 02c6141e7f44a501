/*
 * Runs a batch conversion and reports on it: it makes the output folder, finds the pictures, and
 * hands them to a BatchConversion. Workers report each picture's start and finish to a
 * BatchPrinter, which serialises all output under one mutex. The printer writes warnings at once,
 * holds each report until every earlier picture's report is out, and keeps a one-line progress
 * display. On POSIX systems the termination signals are blocked before the runner thread starts.
 * The main thread then waits for them a quarter second at a time, ticking the progress line, and
 * on a signal stops the batch and re-raises it. After the run a summary goes to err and the exit
 * status is worked out.
 */
#include "cli/batch_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/run_reports.h"
#include "convert/conversion/batch_conversion.h"
#include "convert/files/file_writer.h"
#include "imaging/find_pictures.h"

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <signal.h>
#define ZARBEX_POSIX_SIGNALS 1
#endif

namespace zarbex {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds to the nearest whole second, then writes minutes and two-digit seconds: 125.6 s becomes
// 126, printed as "2:06".
std::string Minutes(double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// The last path component; a path with none, such as "dir/", whose filename() is empty, is shown
// whole.
std::string NameOf(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.empty() ? path : name;
}

// What the user sees while the batch runs and after: each picture's warnings and failures as
// they come, the reports in the pictures' order, and on a terminal one progress line that the
// other lines pass over.
class BatchPrinter {
 public:
  // Keeps references to the picture list and both streams, so they must outlive the printer. The
  // construction time is the zero of every elapsed time shown.
  BatchPrinter(const std::vector<BatchPicture>& pictures, std::ostream& out, std::ostream& err,
               bool terminal)
      : pictures_(pictures), out_(out), err_(err), terminal_(terminal), start_(Clock::now()) {}

  // Called from worker threads. The progress line names only the most recently started picture,
  // not every one in flight.
  void Started(int index) {
    const std::lock_guard lock(mutex_);
    current_ = index;
    ShowProgress();
  }

  // The progress line is cleared first so that the warning and failure lines start at the left
  // margin. The progress line is redrawn after them.
  void Finished(int index, const BatchResult& result) {
    const std::lock_guard lock(mutex_);
    ClearProgress();
    const std::string& input = pictures_[index].input;
    if (!result.warning.empty()) {
      err_ << "zarbex-convert: " << input << ": warning: " << result.warning << '\n';
    }
    for (const MadeReport& report : result.reports) {
      err_ << "zarbex-convert: " << input << ": " << report.reason << '\n';
      if (!report.detail.empty()) err_ << "zarbex-convert: " << report.detail << '\n';
    }
    ++done_;
    // Each picture's report waits for those of the pictures before it.
    described_[index] = result.described;
    // Prints every report now due, in order. Suppose pictures 2 and then 0 finish: 0 prints at
    // once, then the loop stops because 1 is absent, so 2 waits until 1 arrives and then both
    // print.
    while (described_.count(next_printed_)) {
      std::string& lines = described_[next_printed_];
      // After one failed print, printing_ stays false; later reports are dropped but still erased,
      // so the map drains.
      if (!lines.empty() && printing_) {
        printing_ = Printed(out_, pictures_[next_printed_].input + ":\n" + lines, err_);
      }
      described_.erase(next_printed_++);
    }
    ShowProgress();
  }

  // Called by the waiting main thread so that the elapsed and remaining times move between
  // finishes.
  void Tick() {
    const std::lock_guard lock(mutex_);
    ShowProgress();
  }

  // Serves as the lock-wait notice and may be called from any thread; the flush makes the notice
  // appear before the wait ends.
  void Say(const std::string& line) {
    const std::lock_guard lock(mutex_);
    ClearProgress();
    err_ << "zarbex-convert: " << line << '\n';
    err_.flush();
    ShowProgress();
  }

  // Leaves err at the start of an empty line, ready for ordinary output.
  void End() {
    const std::lock_guard lock(mutex_);
    ClearProgress();
  }

  bool printed() const { return printing_; }

 private:
  // Shows nothing off a terminal or before the first Started. The estimate is the mean time per
  // finished picture times those left: 3 of 10 done in 90 s gives 30 s × 7 = 210 s, shown as
  // "about 3:30 left". The line is cut to 79 columns, and trailing spaces cover what a longer
  // previous line left behind.
  void ShowProgress() {
    if (!terminal_ || current_ < 0) return;
    const int total = static_cast<int>(pictures_.size());
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string line = "[" + std::to_string(done_) + "/" + std::to_string(total) + "] " +
                       NameOf(pictures_[current_].input) + "  " + Minutes(elapsed);
    if (done_ > 0 && done_ < total) {
      line += ", about " + Minutes(elapsed / done_ * (total - done_)) + " left";
    }
    constexpr std::size_t kWidth = 79;
    if (line.size() > kWidth) line = line.substr(0, kWidth);
    err_ << '\r' << line << std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' ')
         << std::flush;
    shown_ = line.size();
  }

  // Overwrites the shown width with spaces and returns the cursor. shown_ of 0 means no line is on
  // screen.
  void ClearProgress() {
    if (shown_ == 0) return;
    err_ << '\r' << std::string(shown_, ' ') << '\r';
    shown_ = 0;
  }

  const std::vector<BatchPicture>& pictures_;
  std::ostream& out_;
  std::ostream& err_;
  const bool terminal_;
  const Clock::time_point start_;
  std::mutex mutex_;
  // -1 until the first Started; ShowProgress draws nothing while it is negative.
  int current_ = -1;
  int done_ = 0;
  // Width of the progress line now on screen, in characters; 0 when none is shown.
  std::size_t shown_ = 0;
  // Reports of finished pictures, keyed by index, waiting for every earlier picture to finish.
  std::map<int, std::string> described_;
  // Index of the next picture whose report is due.
  int next_printed_ = 0;
  // Becomes false once a report cannot be printed; RunBatch then exits with 1.
  bool printing_ = true;
};

#ifdef ZARBEX_POSIX_SIGNALS
// The signals that stop a batch: blocked for the whole run and waited for with sigtimedwait.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

}  // namespace

// The folder is made first, and must be a directory afterwards, so that a path that names a plain
// file is refused before any picture is read.
int RunBatch(const ConvertOptions& options, std::ostream& out, std::ostream& err, bool terminal) {
  std::error_code error;
  std::filesystem::create_directories(options.out_dir, error);
  if (error || !std::filesystem::is_directory(options.out_dir)) {
    err << "zarbex-convert: cannot make the folder '" << options.out_dir << "'\n";
    if (error) err << "zarbex-convert: " << error.message() << '\n';
    return 1;
  }
  // Folders that cannot be read are reported but do not stop the run; they still make the exit
  // status 1.
  const FoundPictures found = FindPictures(options.inputs, options.recursive, options.out_dir);
  for (const std::string& problem : found.problems) {
    err << "zarbex-convert: cannot read the folder " << problem << '\n';
  }
  if (found.pictures.empty()) {
    err << "zarbex-convert: no pictures found\n";
    return 1;
  }
  BatchRequest request;
  request.settings = options.settings;
  request.limits = options.limits;
  request.choosing = ChoosingFor(options);
  request.scoring = options.print_score;
  request.folder = options.out_dir;
  request.outputs = {options.each_disc, options.each_preview};
  request.force = options.force;
  request.workers = options.jobs;
  // The printer indexes batch.pictures(), the same list whose indexes the callbacks pass.
  BatchConversion batch(request, NameBatchPictures(found.pictures, request.outputs));
  BatchPrinter printer(batch.pictures(), out, err, terminal);
  // Lock-wait notices go through the printer so that they do not break the progress line. They are
  // reset at the end, before the printer is destroyed.
  SetLockWaitNotice([&printer](const std::string& what) { printer.Say(what); });

  // Written by the runner thread and read only after it is joined.
  std::vector<BatchResult> results;
  std::atomic<bool> finished{false};
  const auto run = [&] {
    results = batch.Run(
        [&options](const ConversionState& state) { return ReportLines(state, options); },
        {[&printer](int index) { printer.Started(index); },
         [&printer](int index, const BatchResult& result) { printer.Finished(index, result); }});
    finished = true;
  };
#ifdef ZARBEX_POSIX_SIGNALS
  // The signals are taken here, on this thread, and never by a worker in the middle of a
  // commit: every thread the batch starts inherits them held.
  sigset_t signals, saved;
  // Blocked before the runner starts so that every thread the batch creates inherits the mask.
  sigemptyset(&signals);
  for (const int signal_number : kTerminationSignals) sigaddset(&signals, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &signals, &saved);
  std::thread runner(run);
  while (!finished) {
    // Quarter-second waits bound how long the progress line goes without a Tick.
    const timespec wait = {0, 250'000'000};
    const int signal_number = ::sigtimedwait(&signals, nullptr, &wait);
    // sigtimedwait gives the signal number, or -1 on timeout or interruption, so only positive
    // values stop the run.
    if (signal_number > 0) {
      printer.End();
      err << "zarbex-convert: stopped; the pictures converted so far are complete\n";
      err.flush();
      // The commits under way finish; then the signal ends the program as it would have.
      batch.Stop();
      ::signal(signal_number, SIG_DFL);
      ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      ::raise(signal_number);
    }
    printer.Tick();
  }
  runner.join();
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
#else
  // Without POSIX signals the batch runs on this thread, and the progress line changes only on the
  // callbacks.
  run();
#endif
  printer.End();
  SetLockWaitNotice({});
  const std::string summary = BatchSummary(batch.pictures(), results, found.problems);
  err << "zarbex-convert: " << summary << '\n';
  // Success needs no unreadable folder and every picture converted; an empty result list counts as
  // all.
  const bool all = found.problems.empty() &&
                   std::all_of(results.begin(), results.end(), [](const BatchResult& result) {
                     return result.outcome == BatchResult::Outcome::kConverted;
                   });
  // A report that could not be printed also makes the exit status 1.
  return all && printer.printed() ? 0 : 1;
}

}  // namespace zarbex
