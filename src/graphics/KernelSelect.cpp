/*
 * Keeps the kernel mode in a function-local atomic, seeded from the environment on first use and
 * read and written with relaxed ordering, and caches the processor's AVX2 check.
 */
#include "graphics/KernelSelect.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

TKernelMode ModeFromEnvironment() {
  const char* value = std::getenv("ORV_REFERENCE_KERNELS");
  // Any other value forces Reference, so "00" or "false" count as set; only an unset, empty or
  // exactly "0" variable gives Fast.
  const bool forced = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
  return forced ? TKernelMode::Reference : TKernelMode::Fast;
}

std::atomic<TKernelMode>& Mode() {
  static std::atomic<TKernelMode> mode{ModeFromEnvironment()};
  return mode;
}

}  // namespace

TKernelMode KernelMode() {
  return Mode().load(std::memory_order_relaxed);
}

void SetKernelMode(TKernelMode mode) {
  Mode().store(mode, std::memory_order_relaxed);
}

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace orv
