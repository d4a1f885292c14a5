/*
 * Helpers for the config tests. They build an in-memory stream from bytes, read a stream's bytes
 * back, encode text as UTF-16 with a byte-order mark, and provide a stream that accepts no writes.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/MemoryStream.h"
#include "foundation/Text.h"

namespace orv::test {

inline std::unique_ptr<TMemoryStream> StreamOf(std::string_view bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  // Empty input skips the write and leaves an empty stream.
  if (!bytes.empty()) stream->WriteExact(bytes.data(), bytes.size());
  // The position is reset so that readers start at the first byte.
  stream->SetPosition(0);
  return stream;
}

inline std::string BytesOf(const TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<size_t>(stream.GetSize()));
}

// UTF-16 bytes of `text`, with the byte-order mark.
inline std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    // Each code unit is split into its high and low bytes, for example 0x0041 gives 41 00
    // little-endian and 00 41 big-endian.
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// A stream that refuses every write.
class TFullStream : public TMemoryStream {
 public:
  // Every write reports 0 bytes written.
  size_t Write(const void*, size_t) override { return 0; }
};

}  // namespace orv::test
