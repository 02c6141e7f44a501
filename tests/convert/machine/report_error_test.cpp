#include "convert/machine/report_error.h"

#include <gtest/gtest.h>

#include "support/reported_errors.h"

namespace zarbex {
namespace {

TEST(ReportErrorTest, TheDefaultHandlerPrintsTheMessageAndItsDetail) {
  const ErrorHandler recorder = SetErrorHandler({});
  testing::internal::CaptureStderr();
  ReportError("Unable to create file (/x/y) in WriteBBCScreen().", "no such folder");
  ReportError("Dither value out of range (101) in RemapImage().");
  const std::string printed = testing::internal::GetCapturedStderr();
  SetErrorHandler(recorder);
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

}  // namespace
}  // namespace zarbex
