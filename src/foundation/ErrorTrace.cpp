#include "foundation/ErrorTrace.h"

#include <unistd.h>

#include <cstdio>

namespace orv {

void ReportError(std::string_view text, TReportKind /*kind*/) noexcept {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void ErrorTrace(std::string_view text) noexcept {
  std::fprintf(stderr, "%08lX %.*s\n", static_cast<unsigned long>(gettid()),
               static_cast<int>(text.size()), text.data());
}

std::string ModuleFileName() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace orv
