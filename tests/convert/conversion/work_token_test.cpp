#include "convert/conversion/work_token.h"

#include <gtest/gtest.h>

#include <thread>

#include "convert/conversion/work_runner.h"

namespace zarbex {
namespace {

// The fraction only grows, a part maps onto its share of the whole, and a cancel made on one
// thread is seen by the work on another at its next report.
TEST(WorkTokenTest, ProgressOnlyGrowsAndACancelReachesTheWork) {
  WorkToken token("Working");
  EXPECT_EQ(token.doing(), "Working");
  EXPECT_EQ(token.fraction(), 0.0);
  EXPECT_TRUE(token.Report(0.4));
  EXPECT_TRUE(token.Report(0.2));
  EXPECT_EQ(token.fraction(), 0.4);
  const auto second_half = token.Part(0.5, 1.0);
  EXPECT_TRUE(second_half(0.5));
  EXPECT_EQ(token.fraction(), 0.75);

  int reports = 0;
  std::thread work([&] {
    while (token.Report(0.8)) ++reports;
  });
  token.Cancel();
  work.join();
  EXPECT_TRUE(token.cancelled());
  EXPECT_FALSE(second_half(1.0));
  EXPECT_EQ(token.fraction(), 1.0);  // still recorded
}

TEST(WorkTokenTest, TheInlineRunnerWorksThenAppliesBeforeReturning) {
  InlineRunner runner;
  std::vector<std::string> steps;
  runner.Run(std::make_shared<WorkToken>(), [&] { steps.push_back("work"); },
             [&] { steps.push_back("apply"); });
  steps.push_back("returned");
  EXPECT_EQ(steps, (std::vector<std::string>{"work", "apply", "returned"}));
}

}  // namespace
}  // namespace zarbex
