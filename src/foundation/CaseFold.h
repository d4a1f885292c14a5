#pragma once

#include <string_view>

#include "foundation/Text.h"

namespace orv {

// Simple (one unit to one unit) Unicode case maps over UTF-16 code units. They do not depend on
// the process locale, so a key lower-cased on one machine hashes the same on every other. Code
// units without a mapping, surrogates included, map to themselves; a string keeps its length.
// The tables are built on first use and are read-only afterwards: safe from any thread.

TWideChar LowerCaseChar(TWideChar c);
TWideChar UpperCaseChar(TWideChar c);

TWideString LowerCase(std::u16string_view text);
TWideString UpperCase(std::u16string_view text);

void LowerCaseInPlace(TWideString& text);
void UpperCaseInPlace(TWideString& text);

}  // namespace orv
