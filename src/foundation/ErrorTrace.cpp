/*
 * Routes error reports. ReportError puts the text in a message box, on the debugger output and in
 * the global log, and swallows any failure so that reporting itself never throws. ErrorTrace
 * writes debugger output prefixed with the current thread's identifier.
 */
#include "foundation/ErrorTrace.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/Log.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace orv {

void ReportError(std::string_view text, TReportKind kind) noexcept {
  try {
    platform::TMessageBoxRequest request;
    request.text = std::string(text);
    request.icon = platform::TMessageIcon::Error;
    if (kind == TReportKind::Exception) request.caption = "Application Error";
    // A suppressed box has already put the text on stderr, which is also the debugger output.
    if (platform::ShowMessageBox(request) != platform::TMessageBoxResult::Suppressed)
      platform::DebugOutput(request.text);
    GlobalLog().WriteLine(text);
  } catch (...) {
  }
}

void ErrorTrace(std::string_view text) noexcept {
  try {
    char id[16];
    // The identifier is printed as eight zero-padded uppercase hex digits, e.g. thread 4660 gives
    // "00001234".
    std::snprintf(id, sizeof id, "%08" PRIX32, platform::CurrentThreadId());
    platform::DebugOutput(std::string(id) + " " + std::string(text));
  } catch (...) {
  }
}

std::string ModuleFileName() {
  return platform::ExecutablePath();
}

}  // namespace orv
