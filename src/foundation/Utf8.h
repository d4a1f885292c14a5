#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/CommonException.h"
#include "foundation/Text.h"

namespace orv {

// A byte string that is not UTF-8: a lead byte that starts no sequence, a continuation byte
// outside 80-BF, a sequence cut short by the end, or a value above U+10FFFF.
ORV_EXCEPTION(EInvalidUTF8Char, TCommonException);

// UTF-8 bytes -> UTF-16 code units; characters above U+FFFF become surrogate pairs. Sequences of
// one to four bytes are accepted; overlong forms and encoded surrogates are decoded as they are
// (the player never wrote them, but old texts may hold them). Throws EInvalidUTF8Char.
TWideString UTF8ToWide(std::string_view bytes);

// UTF-16 code units -> UTF-8 bytes. A surrogate pair becomes one four-byte sequence; a surrogate
// without its partner cannot be carried by UTF-8 and becomes U+FFFD, so the result is always
// valid UTF-8 (it goes into file names, log lines and saved documents). Never throws.
std::string WideToUTF8(std::u16string_view text);

// Appends the UTF-8 form of one scalar value (at most U+10FFFF, not a surrogate).
void AppendUTF8(std::string& out, std::uint32_t value);

}  // namespace orv
