/*
 * Builds the texts for exceptions and failed assertions and hands them to ReportError. An
 * exception records the return address of its constructor, and ReportHead turns that into a module
 * name and an offset from the module's load base, so the text does not depend on where the module
 * was loaded. An assertion is reported first and then thrown as EAbort, and ReportException skips
 * EAbort, so an assertion is not reported a second time.
 */
#include "foundation/CommonException.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "foundation/ErrorTrace.h"

namespace orv {

TCommonException::TCommonException() : TCommonException(DefaultMessage("TCommonException")) {}

// Not inlined, so that the return address is inside the code that created the exception (the
// derived constructors are always inlined into the throw site).
[[gnu::noinline]] TCommonException::TCommonException(std::string message)
    : m_message(std::move(message)), m_address(__builtin_return_address(0)) {}

std::string TCommonException::DefaultMessage(std::string_view className) {
  std::string text = "Tarquel Exception: \"";
  text += className;
  text += '"';
  return text;
}

std::string OSErrorMessage(int code) {
  // Code 0 has no system text, so a fixed sentence stands in.
  if (code == 0) return "A call to an OS function failed";
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string systemText = text != nullptr ? text : "";
  // Trailing blanks, control characters and dots are removed, as the message adds its own layout.
  while (!systemText.empty()) {
    unsigned char last = static_cast<unsigned char>(systemText.back());
    // Bytes of 0x80 and above are kept, since the comparison is made on unsigned char.
    if (last <= ' ' || last == '.' || last == 0x7F)
      systemText.pop_back();
    else
      break;
  }
  char head[64];
  // Example: code 2 gives "System Error.  Code: 2." and CR LF, followed by the trimmed system
  // text.
  std::snprintf(head, sizeof head, "System Error.  Code: %d.\r\n", code);
  return head + systemText;
}

[[gnu::noinline]] void RaiseOSError(int code) {
  throw EOSError(code, OSErrorMessage(code));
}

[[gnu::noinline]] void RaiseOSError() {
  // errno is read at this call, so nothing that can change errno may run between the failing call
  // and this one.
  RaiseOSError(errno);
}

std::string SourcePathOf(std::string_view file) {
  // Keep the part below the last "src/" folder, so paths read the same in every build tree.
  size_t pos = file.rfind("/src/");
  if (pos != std::string_view::npos)
    file.remove_prefix(pos + 5);
  else if (file.substr(0, 4) == "src/")
    file.remove_prefix(4);
  size_t slash = file.rfind('/');
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    file = file.substr(0, dot);
  return std::string(file);
}

std::string AssertionText(std::string_view message, std::string_view sourcePath, int line) {
  std::string text = "Asseertion with message: '";
  text += message;
  text += "' (";
  text += sourcePath;
  text += ", line: ";
  text += std::to_string(line);
  text += ")";
  return text;
}

std::string ReportAssertion(std::string_view message, std::string_view sourcePath, int line) {
  std::string text = AssertionText(message, sourcePath, line);
  ReportError(text, TReportKind::Assertion);
  return text;
}

void Assert(std::string_view message, std::string_view sourcePath, int line) {
  throw EAbort(ReportAssertion(message, sourcePath, line));
}

void OrvAssertFailed(std::string_view message, const char* file, int line) {
  // An empty message or a null file still produces a report and an EAbort.
  if (message.empty()) message = "Assertion failure";
  Assert(message, SourcePathOf(file != nullptr ? file : ""), line);
}

namespace {

// "Exception <class>  in module <file> at <8 hex digits>"
std::string ReportHead(const std::string& className, const void* address) {
  std::string moduleName;
  uintptr_t relative = 0;
  Dl_info info{};
  if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
    // The offset is taken from the module's load base rather than being the absolute address.
    relative = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    moduleName = info.dli_fname;
  } else {
    // With no address, or one that dladdr cannot place, the text names the module's own file and
    // shows offset 0.
    moduleName = ModuleFileName();
  }
  size_t slash = moduleName.rfind('/');
  if (slash != std::string::npos) moduleName.erase(0, slash + 1);
  char addressText[16];
  std::snprintf(addressText, sizeof addressText, "%08X",
                static_cast<unsigned>(relative & 0xFFFFFFFFu));
  return "Exception " + className + "  in module " + moduleName + " at " + addressText;
}

}  // namespace

std::string ExceptionReportText(const std::exception& e, const void* address) {
  const auto* common = dynamic_cast<const TCommonException*>(&e);
  std::string className = common != nullptr ? common->ClassName() : "Exception";
  std::string text = ReportHead(className, address) + ".\r\n" + e.what() + ".\r\n";
  // The text is capped at 1024 bytes, the same cap that ReportNonException uses.
  if (text.size() > 1024) text.resize(1024);
  return text;
}

std::string ReportNonException() {
  std::string className = "Object";
  // The type is null when no exception is being handled, which leaves "Object". The demangled name
  // is malloc-allocated, hence std::free, and a failed demangle falls back to the raw type name.
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    className = status == 0 && demangled != nullptr ? demangled : type->name();
    std::free(demangled);
  }
  std::string text = ReportHead(className, nullptr);
  if (text.size() > 1024) text.resize(1024);
  ReportError(text, TReportKind::Exception);
  return text;
}

std::string ReportException(const std::exception& e, const void* address) {
  // An EAbort was already reported by ReportAssertion before it was thrown, so returning empty
  // keeps it from being reported twice.
  if (dynamic_cast<const EAbort*>(&e) != nullptr) return {};
  std::string text = ExceptionReportText(e, address);
  ReportError(text, TReportKind::Exception);
  return text;
}

std::string ReportException(const std::exception& e) {
  const auto* common = dynamic_cast<const TCommonException*>(&e);
  // Only a TCommonException carries its creation address; for any other exception ReportHead falls
  // back to the module file name with offset 0.
  return ReportException(e, common != nullptr ? common->Address() : nullptr);
}

}  // namespace orv
