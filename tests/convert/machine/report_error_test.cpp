/*
 * Checks how ReportError reaches a handler. The default handler prints to stderr, and the
 * recording handler the tests run under keeps each message and its detail. A ReportCapture on one
 * thread holds that thread's reports until ReportAgain passes them on from another thread.
 */
#include "convert/machine/report_error.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/reported_errors.h"

namespace zarbex {
namespace {

TEST(ReportErrorTest, TheDefaultHandlerPrintsTheMessageAndItsDetail) {
  // SetErrorHandler returns the handler it replaces, and an empty handler selects the default
  // printing. The recorder is put back afterwards so later tests still record.
  const ErrorHandler recorder = SetErrorHandler({});
  testing::internal::CaptureStderr();
  ReportError("Unable to create file (/x/y) in WriteBBCScreen().", "no such folder");
  ReportError("Dither value out of range (101) in RemapImage().");
  const std::string printed = testing::internal::GetCapturedStderr();
  SetErrorHandler(recorder);
  // A detail, when given, is printed on its own line after the reason. Without one, the output
  // ends at the reason.
  EXPECT_EQ(printed,
            "Unfortunately an error has occurred.\n\nReason: Unable to create file (/x/y) in "
            "WriteBBCScreen().\nno such folder\n"
            "Unfortunately an error has occurred.\n\nReason: Dither value out of range (101) in "
            "RemapImage().\n");
  EXPECT_TRUE(TakeReports().empty());
}

TEST(ReportErrorTest, AHandlerReceivesTheMessageAndTheDetail) {
  ReportError("Invalid dither method passed (1) in RemapImage().", "why");
  const std::vector<ReportedError> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, ErrorMessageText("Invalid dither method passed (1) in RemapImage()."));
  EXPECT_EQ(reports[0].detail, "why");
}

// Work on another thread keeps its reports, and only its own: the handler sees them when the
// thread that shows them makes them again, in their order.
TEST(ReportErrorTest, ACaptureKeepsItsThreadsReportsToBeMadeAgain) {
  std::vector<MadeReport> kept;
  std::thread work([&] {
    ReportCapture capture;
    ReportError("Unable to perform image operations in RemapImage().");
    {
      ReportCapture inner;
      ReportError("inner");
      // An inner capture takes only what was reported while it was alive. Take gives the raw
      // message, not the ErrorMessageText form the handler receives.
      EXPECT_EQ(inner.Take(), (std::vector<MadeReport>{{"inner", ""}}));
    }
    ReportError("Unable to load the picture file (p) in OpenPicture().", "truncated");
    kept = capture.Take();
  });
  work.join();
  // The main thread's own report goes straight to the handler. Exactly one report means nothing
  // captured on the worker thread leaked.
  ReportError("made here");
  ASSERT_EQ(TakeReports().size(), 1u);
  // Replaying the kept reports passes them to the handler in the order they were made, with
  // messages in their formatted form.
  ReportAgain(kept);
  EXPECT_EQ(TakeReports(),
            (std::vector<ReportedError>{
                {ErrorMessageText("Unable to perform image operations in RemapImage()."), ""},
                {ErrorMessageText("Unable to load the picture file (p) in OpenPicture()."),
                 "truncated"}}));
}

}  // namespace
}  // namespace zarbex
