#include "foundation/ErrorTrace.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "platform/MessageBox.h"

namespace orv {
namespace {

// The trace line is the thread's identifier (8 hex digits), a blank and the text.
TEST(ErrorTrace, WritesThreadIdAndText) {
  testing::internal::CaptureStderr();
  ErrorTrace("state: paused");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(err, std::regex("[0-9A-F]{8} state: paused\n"))) << err;
}

// A report made on a worker thread is never lost: it reaches the log at once and the box is
// shown by the main thread.
TEST(ErrorTrace, WorkerReportReachesLogAndMainThread) {
  std::vector<std::string> boxes, lines;
  platform::SetMessageBoxSink(
      [&](const platform::TMessageBoxRequest& r) { boxes.push_back(r.text); });
  auto log = std::make_unique<TExclLog>();
  log->SetWriteTarget([&lines](std::string_view line) { lines.emplace_back(line); });
  SetGlobalLog(std::move(log));
  testing::internal::CaptureStderr();
  std::thread worker([] { ReportError("worker failed", TReportKind::Exception); });
  worker.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"worker failed"}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(platform::DeliverPendingMessageBoxes(), 1u);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(boxes, (std::vector<std::string>{"worker failed"}));
  EXPECT_EQ(err, "worker failed\n");  // the debugger output
  platform::SetMessageBoxSink({});
  SetGlobalLog(nullptr);
}

}  // namespace
}  // namespace orv
