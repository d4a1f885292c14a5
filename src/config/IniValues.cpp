/*
 * Parses the integer, flag and real forms of configuration values and cuts list values into items.
 * Each parser scans the whole text by hand and answers nothing at the first unit outside its form,
 * so callers fall back to their defaults. The integer parsers add up digits in 64 bits and stop as
 * soon as the magnitude passes the 32-bit limit. The real parser copies the accepted characters
 * into an ASCII string for std::from_chars.
 */
#include "config/IniValues.h"

#include <charconv>
#include <string>

namespace orv {

namespace {

bool IsDigit(TWideChar c) {
  return c >= u'0' && c <= u'9';
}

// Value of a hexadecimal digit in either case, or -1 for any other unit, which makes the
// hexadecimal parse fail.
int HexDigit(TWideChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseIniInteger(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  // Only "-" changes the result; a "+" is consumed and dropped.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  bool hex = false;
  // A lone "$", "x" or "X" counts as a prefix; "0x" is taken only when an "x" or "X" follows the
  // "0", so a bare "0" stays decimal.
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Nothing left after sign and prefix: "", "-" and "$" all fail.
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  if (hex) {
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return std::nullopt;
      magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
      // Checked after every digit, so the 64-bit accumulator cannot overflow on long digit
      // strings; any value of 2^32 or more fails.
      if (magnitude > 0xFFFFFFFFu) return std::nullopt;
    }
    // The digits are a bit pattern; the sign negates it in 32-bit arithmetic.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Example: "-$1" gives 0 - 1 = 0xFFFFFFFF, read as -1; "-$FFFFFFFF" gives 1.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - u'0');
    // 0x80000000 is let through so that "-2147483648" parses; the positive case is refused below.
    if (magnitude > 0x80000000u) return std::nullopt;
  }
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  // Example: "2147483648" arrives here as 0x80000000 and fails, while "2147483647" passes.
  if (magnitude > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<int32_t>(magnitude);
}

// Trailing CR, LF, tab and any other units below 32 are stripped first, but leading blanks are
// not, so " 1" fails, and "+" is no sign here.
std::optional<int32_t> ParseIniFlagNumber(std::u16string_view text) {
  while (!text.empty() && text.back() < 32) text.remove_suffix(1);
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) ++i;
  // An empty text or a bare "-" fails.
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - u'0');
    if (magnitude > 0x80000000u) return std::nullopt;
  }
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  if (magnitude > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<int32_t>(magnitude);
}

std::optional<double> ParseIniReal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  // Checked here and converted by from_chars, which ignores the locale.
  std::string ascii;
  // i never exceeds text.size(), so the reserved size cannot wrap.
  ascii.reserve(text.size() - i);
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  // Integer and fraction digits are counted together, so a lone "." (or a bare sign) fails.
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) ascii += static_cast<char>(text[i]);
  if (i < text.size() && text[i] == u'.') {
    ascii += '.';
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      ascii += static_cast<char>(text[i]);
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
      ascii += static_cast<char>(text[i++]);
    size_t exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) {
      ascii += static_cast<char>(text[i]);
    }
    // An "e" with no exponent digits, as in "1e" or "1e+", fails.
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // from_chars reports an out-of-range magnitude such as "1e400" as an error, so it is refused.
  if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

std::vector<std::u16string_view> SplitIniList(std::u16string_view text) {
  std::vector<std::u16string_view> items;
  size_t start = 0;
  // Blanks before an item are skipped, blanks after it stay: "a ,b" gives "a " and "b".
  for (;;) {
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) ++start;
    const size_t comma = text.find(u',', start);
    if (comma == std::u16string_view::npos) {
      // start never passes text.size() here, so a trailing "," yields a final empty item: "a,"
      // gives "a" and "".
      items.push_back(text.substr(std::min(start, text.size())));
      return items;
    }
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace orv
