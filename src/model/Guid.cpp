#include "model/Guid.h"

#include <array>
#include <cstdint>
#include <random>

namespace orv {

TWideString NewGuidText() {
  // Identities must differ between runs and threads, not be reproducible: each thread seeds its
  // own generator from the system's entropy once.
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }()};
  std::array<std::uint8_t, 16> bytes;
  for (size_t i = 0; i < bytes.size(); i += 8) {
    std::uint64_t word = generator();
    for (size_t j = 0; j < 8; ++j, word >>= 8) bytes[i + j] = static_cast<std::uint8_t>(word);
  }
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  TWideString text = u"{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  text += u'}';
  return text;
}

}  // namespace orv
