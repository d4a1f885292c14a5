/*
 * Converts between UTF-8 bytes and UTF-16 code units. UTF8ToWide makes two passes: one checks the
 * lead bytes and counts units so the result is reserved once, and one decodes and splits values
 * above U+FFFF into surrogate pairs. WideToUTF8 joins pairs back together and hands every value to
 * AppendUTF8, which writes one to four bytes.
 */
#include "foundation/Utf8.h"

namespace orv {

namespace {

constexpr std::uint32_t kReplacementChar = 0xFFFD;

// Number of continuation bytes after a lead byte, or -1 when the byte cannot start a sequence.
int ContinuationCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  // C0-DF start two-byte forms, E0-EF three and F0-F7 four; 80-BF are continuation bytes and F8-FF
  // start nothing, so both of those answer -1.
  if (lead >= 0xC0 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF7) return 3;
  return -1;
}

}  // namespace

void AppendUTF8(std::string& out, std::uint32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    // Callers keep value at most U+10FFFF, so value >> 18 fits in the lead byte's three low bits.
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

TWideString UTF8ToWide(std::string_view bytes) {
  // First pass: validate the lead bytes and count the code units, so the result is allocated once.
  std::size_t units = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const int more = ContinuationCount(static_cast<unsigned char>(bytes[i]));
    if (more < 0) throw EInvalidUTF8Char();
    // A four-byte sequence needs a surrogate pair, hence two units; continuation bytes are only
    // checked in the second pass.
    units += more == 3 ? 2 : 1;
    i += static_cast<std::size_t>(more) + 1;
  }

  TWideString result;
  result.reserve(units);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    const int more = ContinuationCount(lead);
    if (more == 0) {
      result += static_cast<TWideChar>(lead);
      continue;
    }
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes; e.g. C3 A9 gives
    // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t value = lead & (0x3Fu >> more);
    for (int k = 0; k < more; ++k) {
      if (i >= bytes.size()) throw EInvalidUTF8Char();
      const auto c = static_cast<unsigned char>(bytes[i++]);
      if ((c & 0xC0) != 0x80) throw EInvalidUTF8Char();
      value = (value << 6) | (c & 0x3F);
    }
    if (value < 0x10000) {
      result += static_cast<TWideChar>(value);
    } else if (value <= 0x10FFFF) {
      // E.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0x1F600 & 0x3FF = 0x200 gives DE00.
      result += static_cast<TWideChar>(0xD800 + ((value - 0x10000) >> 10));
      result += static_cast<TWideChar>(0xDC00 + (value & 0x3FF));
    } else {
      throw EInvalidUTF8Char("Illegal char range for surrogates");
    }
  }
  return result;
}

std::string WideToUTF8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Rejoins a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUTF8(result, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUTF8(result, kReplacementChar);
    } else {
      AppendUTF8(result, c);
    }
  }
  return result;
}

}  // namespace orv
