#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/Text.h"

namespace orv {

// The number forms of configuration values. Each parser takes the whole value text and answers
// nothing when the text is not of its form; callers then use their default.

// Integers of ReadInteger, ReadInt and the integer lists: optional leading spaces, an optional
// "+" or "-", then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X", and
// nothing after. A decimal value must fit a signed 32-bit integer; hexadecimal digits are a
// 32-bit pattern ("$FFFFFFFF" is -1) that the sign then negates.
std::optional<int32_t> ParseIniInteger(std::u16string_view text);

// Flags of ReadFlag: trailing control characters (below 32) are dropped, then the whole text must
// be an optional "-" directly followed by decimal digits that fit 32 bits. Leading spaces are not
// allowed.
std::optional<int32_t> ParseIniFlagNumber(std::u16string_view text);

// Reals: optional leading spaces, an optional sign, digits with an optional "." and fraction (at
// least one digit in all), an optional exponent ("E" or "e", optional sign, digits), nothing
// after. The separator is always "." whatever the process locale. Values beyond the double range
// are refused.
std::optional<double> ParseIniReal(std::u16string_view text);

// Splits a list value: the text plus a final "," is cut at each ","; blanks (tab, space) before
// an item are skipped, blanks after it stay in the item. "a,b" gives 2 items, "a," gives "a" and
// "", an empty text one empty item.
std::vector<std::u16string_view> SplitIniList(std::u16string_view text);

}  // namespace orv
