#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace orv {

// Root of every exception the player raises. The message is fixed when the exception is created:
// either the text given, or "Tarquel Exception: " followed by the class name in double quotes.
// The address of the code that created the exception (its throw site, as close as the compiler
// lets us get) is kept for ReportException.
class TCommonException : public std::exception {
 public:
  TCommonException();
  explicit TCommonException(std::string message);

  const std::string& Message() const noexcept { return m_message; }
  const char* what() const noexcept override { return m_message.c_str(); }
  // The class name as written in code ("EStreamReadError"); every derived class overrides it.
  virtual std::string ClassName() const { return "TCommonException"; }
  // Code address at which the exception was created; null when unknown.
  const void* Address() const noexcept { return m_address; }

  // "Tarquel Exception: \"<className>\"": the message of an exception created without one.
  static std::string DefaultMessage(std::string_view className);

 protected:
  void SetMessage(std::string message) { m_message = std::move(message); }

 private:
  std::string m_message;
  const void* m_address = nullptr;
};

}  // namespace orv

// Declares `class EName : public EBase` with the default message, a message constructor and
// ClassName(). The constructors are always inlined so that the address the root records is the
// throw site rather than a constructor body.
#define ORV_EXCEPTION(EName, EBase)                                                            \
  class EName : public EBase {                                                                 \
   public:                                                                                     \
    [[gnu::always_inline]] EName() : EBase(::orv::TCommonException::DefaultMessage(#EName)) {} \
    [[gnu::always_inline]] explicit EName(std::string message) : EBase(std::move(message)) {}  \
    std::string ClassName() const override { return #EName; }                                  \
  }

namespace orv {

// The silent abort: ends an operation without any report (ReportException ignores it). The
// assertion channel raises it after showing its message.
ORV_EXCEPTION(EAbort, TCommonException);

// A failed operating-system call. Code() is the errno value (0 when none was set).
class EOSError : public TCommonException {
 public:
  [[gnu::always_inline]] EOSError(int code, std::string message)
      : TCommonException(std::move(message)), m_code(code) {}
  std::string ClassName() const override { return "EOSError"; }
  int Code() const noexcept { return m_code; }

 private:
  int m_code;
};

// Raises EOSError for errno: "System Error.  Code: <n>.\r\n<system text>", or "A call to an OS
// function failed" when errno is 0.
[[noreturn]] void RaiseOSError();
[[noreturn]] void RaiseOSError(int code);
// The message RaiseOSError(code) uses.
std::string OSErrorMessage(int code);

// Assertion channel. The text "Asseertion with message: '<message>' (<sourcePath>, line: <line>)"
// goes to the debugger output, the log and a message box (never blocking: see
// platform/MessageBox.h), then EAbort carrying that text is raised. Source paths are written
// without extension, relative to the source tree ("foundation/CommonObject").
[[noreturn]] void Assert(std::string_view message, std::string_view sourcePath, int line);
// The report half of Assert without the raise, for checks that run where nothing may be thrown
// (destructors). Returns the text it reported.
std::string ReportAssertion(std::string_view message, std::string_view sourcePath, int line);
std::string AssertionText(std::string_view message, std::string_view sourcePath, int line);
// "src/foundation/Log.cpp" or an absolute path to it -> "foundation/Log".
std::string SourcePathOf(std::string_view file);

// OrvAssert(cond, message): Assert(message, <caller's file>, <caller's line>) when cond is false.
// An empty message stands for "Assertion failure".
[[noreturn]] void OrvAssertFailed(std::string_view message, const char* file, int line);
inline void OrvAssert(bool condition, std::string_view message = {},
                      const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (!condition) OrvAssertFailed(message, file, line);
}

// Standard report of an exception nobody handled: nothing for EAbort; otherwise
// "Exception <class>  in module <file> at <address 8 hex>.\r\n<message>.\r\n" (at most 1024
// characters) goes to the debugger output, the log and the "Application Error" message box.
// Returns the text (empty for EAbort). For a std::exception that is not ours the class name is
// "Exception" and the address is unknown.
std::string ReportException(const std::exception& e);
std::string ReportException(const std::exception& e, const void* address);
// Builds the report text without reporting it.
std::string ExceptionReportText(const std::exception& e, const void* address);
// The report of a thrown object that is not an exception, for `catch (...)`: only the part up to
// the address ("Exception <type>  in module <file> at 00000000"), the type as the run-time names
// it. Call it inside the handler.
std::string ReportNonException();

}  // namespace orv

#define ORV_ASSERT(cond, msg)                                       \
  do {                                                              \
    if (!(cond)) ::orv::OrvAssertFailed((msg), __FILE__, __LINE__); \
  } while (0)
