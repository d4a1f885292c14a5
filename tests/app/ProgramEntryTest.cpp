/*
 * Drives RunEntrySequence through a recording TEntryHost and checks the order of its steps, its
 * exit codes and which log it picks. Each host override appends a short name to calls, so a test
 * compares the whole sequence with one expected vector. The two log factories also send the log's
 * output into logLines and add banner markers to calls, which places log writes among the host
 * steps. Public flags on the host steer the sequence: display depth, a main form or initialization
 * that throws, and startup mode. The fixture silences platform message boxes and resets
 * process-wide state after each test.
 */
#include "app/ProgramEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ProcessValues.h"
#include "foundation/CommonException.h"
#include "foundation/Log.h"

namespace orv {
namespace {

// CreateMainForm throws this when mainFormThrows is set; MainFormThatRaises then looks for its
// name in the log's exception line.
ORV_EXCEPTION(EMainFormFailed, TCommonException);

// Records every step the entry sequence takes, and the lines its log receives.
class TRecordingHost : public TEntryHost {
 public:
  // Ordered names of every host step taken; tests compare the whole vector, so both the text and
  // the position of each push matter.
  std::vector<std::string> calls;
  std::vector<std::string> logLines;
  std::vector<platform::TMessageBoxRequest> boxes;
  // 32 passes the depth check; std::nullopt stands for no display at all, and the tests expect
  // values below 16 to be refused.
  std::optional<int> bitsPerPixel = 32;
  bool mainFormThrows = false;
  // Returned by CreateMainForm when it does not throw.
  bool mainFormOpens = true;
  bool startupMode = false;
  bool initializeThrows = false;
  // Stays -1 unless BringToForeground is called, so a test can tell whether it ran.
  int64_t foregroundWindow = -1;

  std::optional<int> DisplayBitsPerPixel() override {
    calls.push_back("depth");
    return bitsPerPixel;
  }
  void ShowMessageBox(const platform::TMessageBoxRequest& request) override {
    calls.push_back("box");
    boxes.push_back(request);
  }
  std::unique_ptr<TLog> CreateFileLog() override { return RecordingLog("filelog"); }
  std::unique_ptr<TLog> CreateMemLog() override { return RecordingLog("memlog"); }
  void CreateApplication() override { calls.push_back("application"); }
  void RegisterFormControllers() override { calls.push_back("controllers"); }
  void InitializeApplication() override {
    calls.push_back("initialize");
    // ExitCodes expects this to make the sequence return 1, skip the main form and loop, yet still
    // write the stop banner and destroy the application.
    if (initializeThrows) throw EOSError(12, "System Error.  Code: 12.\r\nno window");
  }
  bool CreateMainForm() override {
    calls.push_back("mainform");
    if (mainFormThrows) throw EMainFormFailed();
    return mainFormOpens;
  }
  void TerminateApplication() override { calls.push_back("terminate"); }
  void RunMessageLoop() override { calls.push_back("loop"); }
  bool MainFormStartupMode() override {
    calls.push_back("startupmode?");
    return startupMode;
  }
  void BringToForeground(int64_t window) override {
    calls.push_back("foreground");
    foregroundWindow = window;
  }
  void DestroyMainForm() override { calls.push_back("destroy mainform"); }
  void DestroyApplication() override { calls.push_back("destroy application"); }

 private:
  // Notes which factory was used, then builds a TLog whose every line lands in logLines; lines
  // starting with either banner prefix also go into calls as "start banner" or "stop banner".
  std::unique_ptr<TLog> RecordingLog(const char* kind) {
    calls.push_back(kind);
    auto log = std::make_unique<TLog>();
    log->SetWriteTarget([this](std::string_view line) {
      logLines.emplace_back(line);
      if (line.rfind("Program : ", 0) == 0) calls.push_back("start banner");
      if (line.rfind("Program stoped : ", 0) == 0) calls.push_back("stop banner");
    });
    return log;
  }
};

class ProgramEntry : public testing::Test {
 protected:
  ProgramEntry() {
    // Platform message boxes raised outside the host go to this empty sink and are dropped for the
    // test's length.
    platform::SetMessageBoxSink([](const platform::TMessageBoxRequest&) {});
  }
  ~ProgramEntry() override {
    // The message-box sink, the global log and the process exit code are process-wide, so each is
    // reset here and the next test starts from defaults.
    platform::SetMessageBoxSink({});
    SetGlobalLog(nullptr);
    SetProcessExitCode(0);
  }
  // raw is the full argument list with the program name first; the return value is the sequence's
  // exit code.
  int Run(TRecordingHost& host, std::vector<std::string> raw) {
    TCommandsStorage store(raw);
    return RunEntrySequence(host, store);
  }
};

// The steps run in their fixed order, from the display check to the stop banner.
TEST_F(ProgramEntry, StepsRunInOrder) {
  TRecordingHost host;
  EXPECT_EQ(Run(host, {"orvplay", "-filelog"}), 0);
  // The main form is destroyed before the stop banner, and the application only after it.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"depth", "filelog", "start banner", "application",
                                                  "controllers", "initialize", "mainform", "loop",
                                                  "startupmode?", "destroy mainform", "stop banner",
                                                  "destroy application"}));
}

// Below 16 bits per pixel: the warning box with its exact text, exit code 0, nothing created.
TEST_F(ProgramEntry, PaletteDisplayIsRefused) {
  // The threshold is 16 bits: 15 and 0 are refused, 16 and 24 go on.
  const struct {
    int bits;
    bool refused;
  } cases[] = {{8, true}, {15, true}, {0, true}, {16, false}, {24, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    TRecordingHost host;
    host.bitsPerPixel = c.bits;
    EXPECT_EQ(Run(host, {"orvplay", "-filelog"}), 0);
    if (c.refused) {
      // A refused depth stops after the box: no log, application or window is created.
      EXPECT_EQ(host.calls, (std::vector<std::string>{"depth", "box"}));
      ASSERT_EQ(host.boxes.size(), 1u);
      EXPECT_EQ(host.boxes[0].caption, "Slideshow Error");
      EXPECT_EQ(
          host.boxes[0].text,
          "Currently you have 256 or 16 colors display mode.\rSet True color or High color display "
          "mode.");
      EXPECT_EQ(host.boxes[0].icon, platform::TMessageIcon::Warning);
    } else {
      // An accepted depth goes straight on to the log factory chosen by "-filelog".
      EXPECT_EQ(host.calls.at(1), "filelog");
    }
  }
}

// No display at all: a failure code, and again nothing created.
TEST_F(ProgramEntry, NoDisplayFails) {
  TRecordingHost host;
  // No depth at all: exit code 1, a "no display" line on stderr, and only the depth query in
  // calls.
  host.bitsPerPixel = std::nullopt;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(host, {"orvplay", "-filelog"}), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  EXPECT_EQ(host.calls, (std::vector<std::string>{"depth"}));
}

// Log switches match in any case; with both "-log" and "-filelog" given the file log wins, and
// "filelog" without a dash is no switch, so the default log stays.
TEST_F(ProgramEntry, LogChoice) {
  const struct {
    std::vector<std::string> raw;
    const char* log;  // null: the default log stays
  } cases[] = {
      {{"p", "-filelog"}, "filelog"},
      {{"p", "-LOG"}, "memlog"},
      {{"p", "-log", "-filelog"}, "filelog"},
      {{"p", "filelog"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.back());
    TRecordingHost host;
    Run(host, c.raw);
    // The second step is the chosen log factory or, with no log switch, creating the application.
    EXPECT_EQ(host.calls.at(1), c.log != nullptr ? c.log : "application");
  }
}

// A main window that raises counts as absent: the application is told to terminate, the loop
// runs (and ends at once) and the process ends normally.
TEST_F(ProgramEntry, MainFormThatRaises) {
  TRecordingHost host;
  host.mainFormThrows = true;
  EXPECT_EQ(Run(host, {"p", "-filelog"}), 0);
  // A throwing main form leads to "terminate" before "loop"; with no form there is no startup-mode
  // query and no form to destroy.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"depth", "filelog", "start banner", "application",
                                      "controllers", "initialize", "mainform", "terminate", "loop",
                                      "stop banner", "destroy application"}));
  bool reported = false;
  for (const std::string& line : host.logLines)
    reported = reported || line.rfind("Exception EMainFormFailed  in module ", 0) == 0;
  EXPECT_TRUE(reported);
}

// The startup-window role brings the parent forward after the loop, before the main window goes.
TEST_F(ProgramEntry, StartupModeBringsParentForward) {
  TRecordingHost host;
  host.startupMode = true;
  // The number after "-ownerwnd" reaches BringToForeground as the parent window's handle.
  Run(host, {"p", "-startup", "-ownerwnd", "9876"});
  EXPECT_EQ(host.foregroundWindow, 9876);
  // No log switch is given, so no stop banner sits among the last five steps.
  std::vector<std::string> tail(host.calls.end() - 5, host.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"loop", "startupmode?", "foreground",
                                            "destroy mainform", "destroy application"}));
}

// The exit code is the process's; a failing application start ends in order with 1.
TEST_F(ProgramEntry, ExitCodes) {
  {
    TRecordingHost host;
    // A code set before the run comes back as the result; it is reset afterwards so the next block
    // starts from 0.
    SetProcessExitCode(1);
    EXPECT_EQ(Run(host, {"p"}), 1);
    SetProcessExitCode(0);
  }
  {
    TRecordingHost host;
    host.initializeThrows = true;
    EXPECT_EQ(Run(host, {"p", "-filelog"}), 1);
    // The throw in InitializeApplication skips the main form and the loop, but the stop banner and
    // the application's destruction still happen.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"depth", "filelog", "start banner",
                                                    "application", "controllers", "initialize",
                                                    "stop banner", "destroy application"}));
  }
}

}  // namespace
}  // namespace orv
