#pragma once

#include <string>

namespace orv {

// Text of the show (project texts, keys, values, captions) is held as UTF-16 code units, the unit
// in which packages store it and in which its lengths, positions and hashes are defined.
using TWideChar = char16_t;
using TWideString = std::u16string;

// File paths, log lines and messages are 8-bit UTF-8 text (std::string).

}  // namespace orv
