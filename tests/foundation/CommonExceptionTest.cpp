#include "foundation/CommonException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Stream.h"
#include "platform/MessageBox.h"

namespace orv {
namespace {

ORV_EXCEPTION(ETestFailure, TCommonException);

// Records what the report channel shows and logs, for one test.
class ReportRecorder {
 public:
  ReportRecorder() {
    platform::SetMessageBoxSink(
        [this](const platform::TMessageBoxRequest& r) { boxes.push_back(r); });
    auto log = std::make_unique<TLog>();
    log->SetWriteTarget([this](std::string_view line) { lines.emplace_back(line); });
    SetGlobalLog(std::move(log));
  }
  ~ReportRecorder() {
    platform::SetMessageBoxSink({});
    SetGlobalLog(nullptr);
  }
  std::vector<platform::TMessageBoxRequest> boxes;
  std::vector<std::string> lines;
};

// An exception without a message of its own names its class in the fixed form.
TEST(CommonException, DefaultMessageNamesTheClass) {
  EStreamReadError e;
  EXPECT_EQ(e.Message(), "Tarquel Exception: \"EStreamReadError\"");
  EXPECT_STREQ(e.what(), "Tarquel Exception: \"EStreamReadError\"");
  EXPECT_EQ(e.ClassName(), "EStreamReadError");
  EStreamError& base = e;
  EXPECT_EQ(base.ClassName(), "EStreamReadError");
  EXPECT_EQ(ETestFailure("custom").Message(), "custom");
}

// The system text is cleaned of its trailing dots and blanks; errno 0 has its own text.
TEST(CommonException, OSErrorMessages) {
  EXPECT_EQ(OSErrorMessage(0), "A call to an OS function failed");
  EXPECT_EQ(OSErrorMessage(ENOENT), "System Error.  Code: 2.\r\nNo such file or directory");
  try {
    errno = EACCES;
    RaiseOSError();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), EACCES);
    EXPECT_EQ(e.ClassName(), "EOSError");
    EXPECT_EQ(e.Message(), "System Error.  Code: 13.\r\nPermission denied");
    return;
  }
  FAIL() << "RaiseOSError returned";
}

// An assertion shows its text (error icon, no caption), logs it and raises the silent abort
// carrying the same text.
TEST(CommonException, AssertReportsThenAborts) {
  ReportRecorder recorder;
  try {
    Assert("broken", "viewer/Engine", 42);
    FAIL() << "Assert returned";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), "Asseertion with message: 'broken' (viewer/Engine, line: 42)");
  }
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "Asseertion with message: 'broken' (viewer/Engine, line: 42)");
  EXPECT_EQ(recorder.boxes[0].caption, "");
  EXPECT_EQ(recorder.boxes[0].icon, platform::TMessageIcon::Error);
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0], recorder.boxes[0].text);
}

// ORV_ASSERT and OrvAssert name the caller's file (below src/, without extension) and line; an
// empty message reads "Assertion failure".
TEST(CommonException, AssertMacroNamesCaller) {
  ReportRecorder recorder;
  EXPECT_THROW(ORV_ASSERT(1 + 1 == 3, "sum"), EAbort);
  int line = 0;
  try {
    OrvAssert((line = __LINE__, false));
  } catch (const EAbort& e) {
    std::string text = e.Message();
    EXPECT_EQ(text.rfind("Asseertion with message: 'Assertion failure' (", 0), 0u) << text;
    EXPECT_NE(
        text.find("tests/foundation/CommonExceptionTest, line: " + std::to_string(line) + ")"),
        std::string::npos)
        << text;
  }
  OrvAssert(true, "never shown");
  EXPECT_EQ(recorder.boxes.size(), 2u);
}

TEST(CommonException, SourcePathOf) {
  const struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"/home/u/orv/src/foundation/Log.cpp", "foundation/Log"},
      {"src/viewer/NavPanel/Panel.cpp", "viewer/NavPanel/Panel"},
      {"/a/src/b/src/c/D.h", "c/D"},
      {"plain", "plain"},
      {"/x.y/src/dir/File", "dir/File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(SourcePathOf(c.file), c.expected);
  }
}

[[gnu::noinline]] void ThrowTestFailure() {
  throw ETestFailure("went wrong");
}

// The unhandled-exception report names the class, the module and the throw site relative to the
// module; the silent abort is not reported at all.
TEST(CommonException, ReportException) {
  ReportRecorder recorder;
  try {
    ThrowTestFailure();
  } catch (const std::exception& e) {
    std::string text = ReportException(e);
    EXPECT_EQ(text.rfind("Exception ETestFailure  in module orv_foundation_tests at ", 0), 0u)
        << text;
    ASSERT_GE(text.size(), 8u);
    std::string tail = text.substr(text.size() - std::string(".\r\nwent wrong.\r\n").size());
    EXPECT_EQ(tail, ".\r\nwent wrong.\r\n");
    std::string address = text.substr(
        std::string("Exception ETestFailure  in module orv_foundation_tests at ").size(), 8);
    EXPECT_NE(address, "00000000");
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, "Application Error");

  EXPECT_EQ(ReportException(EAbort("quiet")), "");
  EXPECT_EQ(recorder.boxes.size(), 1u);

  // An exception of the run-time library has no recorded address.
  std::string text = ExceptionReportText(std::runtime_error("lib"), nullptr);
  EXPECT_NE(text.find(" at 00000000.\r\nlib.\r\n"), std::string::npos) << text;

  // A thrown object that is not an exception gets the part up to the address only.
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(ReportNonException(), "Exception int  in module orv_foundation_tests at 00000000");
  }
  EXPECT_EQ(recorder.boxes.size(), 2u);

  // The report is capped at 1024 characters.
  EXPECT_EQ(ExceptionReportText(ETestFailure(std::string(3000, 'x')), nullptr).size(), 1024u);
}

}  // namespace
}  // namespace orv
