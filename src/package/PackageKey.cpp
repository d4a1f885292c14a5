/*
 * Reads the package key setting. Text is accepted only when it is exactly kPackageKeyLength
 * hexadecimal characters. A missing or refused key does not throw; it leaves an empty key with a
 * reason kept in the setting.
 */
#include "package/PackageKey.h"

#include <cstdlib>

namespace orv {

namespace {
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}  // namespace

std::optional<std::string> TryParsePackageKey(std::string_view text) {
  if (text.size() != kPackageKeyLength) return std::nullopt;
  for (char c : text) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  // Case is kept and nothing is converted, since the characters themselves are the key.
  return std::string(text);
}

TPackageKeySetting PackageKeyFromText(std::string_view text, std::string_view origin) {
  TPackageKeySetting setting;
  setting.key = TryParsePackageKey(text);
  if (!setting.key) {
    setting.problem = std::string(origin) + " is not 32 hexadecimal characters";
  }
  return setting;
}

TPackageKeySetting PackageKeyFromEnvironment() {
  const char* value = std::getenv(kPackageKeyVariable);
  if (value == nullptr) {
    // An unset variable is not parsed, so its reason says no key is set, not that the format is
    // wrong.
    return {std::nullopt, std::string("no package key is set (") + kPackageKeyVariable + ")"};
  }
  return PackageKeyFromText(value, kPackageKeyVariable);
}

}  // namespace orv
