#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/CommonException.h"

namespace orv {

// Enciphered package entries (storage method 2) are combined with a key of 32 hexadecimal
// characters, used as their 32 character codes: "a" and "A" are different keys. The key is a
// setting, never part of the program: the environment variable ORV_PACKAGE_KEY, or what a tool's
// --key option gives. This is obfuscation, not protection: anyone with the key, or enough of the
// package, recovers the bytes.
inline constexpr char kPackageKeyVariable[] = "ORV_PACKAGE_KEY";
inline constexpr size_t kPackageKeyLength = 32;

// Raised when an enciphered entry is opened without a usable key.
ORV_EXCEPTION(EPackageKeyError, TCommonException);

// The key when `text` is exactly 32 hexadecimal characters; none otherwise.
[[nodiscard]] std::optional<std::string> TryParsePackageKey(std::string_view text);

// The key setting as a reader starts with it.
struct TPackageKeySetting {
  std::optional<std::string> key;  // none: no usable key
  std::string problem;             // why there is none, for the message of a failed entry
};

// ORV_PACKAGE_KEY from the environment: unset gives no key; a value that is not 32 hexadecimal
// characters is refused (no key, with the reason).
TPackageKeySetting PackageKeyFromEnvironment();
// A given text (a --key option) checked the same way.
TPackageKeySetting PackageKeyFromText(std::string_view text, std::string_view origin);

}  // namespace orv
