// Feeds arbitrary text to the speed-text parser, writes the storage back and parses that again:
// the parser may not crash, and what it writes must read back to the same storage (reals to
// within the 16 decimals they are written with).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/SpeedStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  orv::TWideString text(data, data + size);
  orv::TSpeedStorage storage;
  storage.LoadSpeed(text);
  orv::TSpeedStorage again;
  if (!again.LoadSpeed(storage.SaveSpeed())) std::abort();
  if (again.KeyTimes() != storage.KeyTimes()) std::abort();
  if (again.Intervals().size() != storage.Intervals().size()) std::abort();
  for (size_t i = 0; i < again.Intervals().size(); ++i) {
    const orv::TInterval& a = storage.Intervals()[i];
    const orv::TInterval& b = again.Intervals()[i];
    if (a.first != b.first || a.last != b.last) std::abort();
    if (std::fabs(a.a - b.a) > 1e-15 || std::fabs(a.b - b.b) > 1e-15) std::abort();
  }
  return 0;
}
