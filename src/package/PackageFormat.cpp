/*
 * Encodes and decodes the fixed parts of a package: the little-endian 64-bit trailer fields and
 * the magic, the mapping of entry names to section names, and the integer text of directory
 * values. ParseTrailer works backwards from the end of the file and picks the layout by where the
 * magic sits. It then derives the base, the directory position and the directory length with
 * checked arithmetic. The Encode functions write the same fields in the order ParseTrailer reads
 * them.
 */
#include "package/PackageFormat.h"

#include <cstring>

namespace orv {

namespace {

int64_t ReadInt64LE(const uint8_t* p) {
  uint64_t v = 0;
  // Byte 7 is shifted in first, so p[0] ends up lowest: bytes 01 00 00 00 00 00 00 00 give 1.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

void AppendInt64LE(std::string& out, int64_t value) {
  uint64_t v = static_cast<uint64_t>(value);
  // Least significant byte first, the order ReadInt64LE reads.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool IsMagic(const uint8_t* p) {
  return std::memcmp(p, kTrailerMagic, 4) == 0;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

TStorageMethod StorageMethodFromValue(int32_t value) {
  if (value == 1) return TStorageMethod::Deflate;
  if (value == 2) return TStorageMethod::Cipher;
  return TStorageMethod::Stored;
}

TTrailerResult ParseTrailer(const uint8_t* tail, size_t tailBytes, int64_t fileSize) {
  TTrailerResult result;
  // A negative size, or a tail longer than the file, returns the default result, NotPackage.
  if (fileSize < 0 || static_cast<int64_t>(tailBytes) > fileSize) return result;
  // Offsets into `tail` of the byte at file position S - k.
  auto at = [&](int64_t k) { return tail + (static_cast<int64_t>(tailBytes) - k); };
  // has(k) tells whether the byte at S - k lies inside the tail; at(k) is only used after the
  // matching has check.
  auto has = [&](int64_t k) { return k <= static_cast<int64_t>(tailBytes); };

  TPackageTrailer& t = result.trailer;
  t.fileSize = fileSize;
  // Magic in the last four bytes means the data-file layout; otherwise it is looked for eight
  // bytes earlier, in front of L.
  if (has(4) && IsMagic(at(4))) {
    if (!has(kDataTrailerBytes)) return result;
    t.layout = TPackageLayout::DataFile;
    t.end = fileSize;
    t.base = 0;
  } else if (has(12) && IsMagic(at(12))) {
    if (!has(kProgramTrailerBytes)) return result;
    t.layout = TPackageLayout::ProgramFile;
    t.end = fileSize - 8;
    // B = E - L; e.g. S = 5120 and L = 1000 give E = 5112 and B = 4112.
    const int64_t length = ReadInt64LE(at(8));
    if (__builtin_sub_overflow(t.end, length, &t.base)) {
      result.status = TTrailerStatus::Damaged;
      return result;
    }
  } else {
    return result;
  }

  // D sits in the 8 bytes before ".dne": [E - 12, E - 4).
  const int64_t endOffset = fileSize - t.end;  // 0 or 8
  // Reading at S - (endOffset + 12) lands on E - 12 in both layouts.
  const int64_t directoryPosRel = ReadInt64LE(at(endOffset + 12));
  // Damaged is set before the checks, so every early return below reports damage and not
  // NotPackage.
  result.status = TTrailerStatus::Damaged;
  if (t.base < 0 || directoryPosRel < 0) return result;
  if (__builtin_add_overflow(t.base, directoryPosRel, &t.directoryPos)) return result;
  // The directory ends where D begins, at E - 12; e.g. E = 5112, B = 4112 and D = 800 give P =
  // 4912 and a length of 188.
  t.directoryLength = (t.end - 12) - t.directoryPos;
  if (t.directoryLength < 0) return result;
  result.status = TTrailerStatus::Package;
  return result;
}

std::string EncodeDataTrailer(int64_t directoryPos) {
  std::string out;
  AppendInt64LE(out, directoryPos);
  out.append(kTrailerMagic, 4);
  return out;
}

std::string EncodeProgramTrailer(int64_t directoryPosRel, int64_t packageLength) {
  std::string out = EncodeDataTrailer(directoryPosRel);
  // L follows the magic, making the 20-byte program trailer.
  AppendInt64LE(out, packageLength);
  return out;
}

TWideString DirectorySectionName(std::u16string_view entryName) {
  TWideString out(entryName);
  for (char16_t& c : out) {
    if (c == u'[') c = u'<';
    if (c == u']') c = u'>';
  }
  return out;
}

std::optional<int64_t> TryParseInt64(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  unsigned base = 10;
  // The two-character prefix is tried first so "0x1F" reads as hexadecimal; a lone "$", "x" or "X"
  // also selects base 16.
  if (text.substr(i, 2) == u"0x" || text.substr(i, 2) == u"0X") {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    i += 1;
  }
  // Text of only spaces, a sign or a prefix holds no digits and gives none.
  if (i >= text.size()) return std::nullopt;
  // Accumulate the magnitude unsigned; the negative range reaches one further than the positive.
  const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
    // Checks that magnitude * base + digit stays within the limit before computing it. For
    // example, 922337203685477580 followed by 7 passes and followed by 8 fails when positive; when
    // negative, 8 also passes.
    if (magnitude > (limit - static_cast<uint64_t>(digit)) / base) return std::nullopt;
    magnitude = magnitude * base + static_cast<uint64_t>(digit);
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // A magnitude of 2^63 is only reachable when negative and cannot be negated as an int64, so it
  // maps to INT64_MIN directly.
  return magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

TWideString DecimalText(int64_t value) {
  // Digits and "-" are ASCII, so widening each char gives the same text in char16_t.
  const std::string text = std::to_string(value);
  return TWideString(text.begin(), text.end());
}

}  // namespace orv
