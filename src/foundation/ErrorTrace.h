#pragma once

#include <string>
#include <string_view>

namespace orv {

enum class TReportKind {
  Assertion,  // programming error: error icon, no caption of its own
  Exception,  // unhandled exception: error icon, "Application Error"
};

// Sends a report to the debugger output and the global log, and shows it in a message box when a
// display is up and the environment allows boxes (see platform/MessageBox.h). Never throws.
// Callable from any thread.
void ReportError(std::string_view text, TReportKind kind) noexcept;

// Debugger output of "<thread id> <text>": the current thread's identifier, a blank, the text.
void ErrorTrace(std::string_view text) noexcept;

// Full path of the running program.
std::string ModuleFileName();

}  // namespace orv
