/*
 * Implements the stream operations built only on the virtual position, size, Read and Write:
 * whole-stream loading, piecewise copying, exact transfers, little-endian typed values and text.
 * Typed values pass through ReadExact and WriteExact, which turn a short transfer into an
 * exception, while the text readers return how many units they got. Copying allocates one buffer
 * no larger than the count or the piece size.
 */
#include "foundation/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace orv {

namespace {

constexpr size_t kCopyPieceBytes = 32768;
constexpr size_t kTextPieceBytes = 1024;
constexpr size_t kAnsiReadPieceBytes = 2048;

// Works from the last byte down in the unsigned type, so the bytes 0x34, 0x12 give 0x1234 for
// uint16_t.
template <class T>
T FromLittleEndian(const uint8_t* bytes) {
  std::make_unsigned_t<T> value = 0;
  for (size_t i = sizeof(T); i-- > 0;)
    value = static_cast<decltype(value)>((value << 8) | bytes[i]);
  return static_cast<T>(value);
}

// Lowest byte first: 0x1234 becomes 0x34, 0x12.
template <class T>
void ToLittleEndian(T value, uint8_t* bytes) {
  auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    bytes[i] = static_cast<uint8_t>(bits & 0xFF);
    bits = static_cast<decltype(bits)>(bits >> 8);
  }
}

}  // namespace

void TStream::LoadFrom(TStream& source) {
  Clear();
  const int64_t sourcePosition = source.GetPosition();
  try {
    source.SetPosition(0);
    const int64_t size = source.GetSize();
    // A negative size means the source cannot tell, so everything up to its end is copied with no
    // length check.
    if (size < 0) {
      CopyFrom(source, INT64_MAX);
    } else {
      // Sizing first gives a buffer-backed destination its full size in one step; position 0 then
      // makes the copy overwrite from the start.
      SetSize(size);
      SetPosition(0);
      if (CopyFrom(source, size) != size) throw EStreamError();
    }
  } catch (...) {
    // The first failure is the one worth reporting; a failing restore must not replace it.
    try {
      source.SetPosition(sourcePosition);
      SetPosition(0);
    } catch (...) {
    }
    // Rethrows the original failure after the best-effort restore of both positions.
    throw;
  }
  // On success, too, the source goes back to where the caller had it.
  source.SetPosition(sourcePosition);
  SetPosition(0);
}

void TStream::Clear() {
  SetPosition(0);
  SetSize(0);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  return CopyInPieces(source, count, kCopyPieceBytes);
}

int64_t TStream::CopyInPieces(TStream& source, int64_t count, size_t pieceSize) {
  if (count <= 0) return 0;
  // A count of 100 gives a 100-byte buffer; a count of 1,000,000 gives a 32768-byte one reused for
  // every piece.
  const size_t bufferSize =
      static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(pieceSize)));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
  int64_t copied = 0;
  while (copied < count) {
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(count - copied, static_cast<int64_t>(bufferSize)));
    const size_t got = source.Read(buffer.get(), want);
    // A source that runs dry ends the loop, so the result can be below count; only a short write
    // throws.
    if (got == 0) break;
    if (Write(buffer.get(), got) != got) throw EStreamWriteError();
    copied += static_cast<int64_t>(got);
  }
  return copied;
}

void TStream::ReadExact(void* buffer, size_t count) {
  // A count of 0 never calls Read, so nothing is thrown even at the end of the stream.
  if (count != 0 && Read(buffer, count) != count) throw EStreamReadError();
}

void TStream::WriteExact(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamWriteError();
}

uint8_t TStream::ReadByte() {
  uint8_t value;
  ReadExact(&value, 1);
  return value;
}

uint16_t TStream::ReadWord() {
  uint8_t bytes[2];
  ReadExact(bytes, sizeof bytes);
  return FromLittleEndian<uint16_t>(bytes);
}

int32_t TStream::ReadInt32() {
  uint8_t bytes[4];
  ReadExact(bytes, sizeof bytes);
  return FromLittleEndian<int32_t>(bytes);
}

int64_t TStream::ReadInt64() {
  uint8_t bytes[8];
  ReadExact(bytes, sizeof bytes);
  return FromLittleEndian<int64_t>(bytes);
}

float TStream::ReadFloat32() {
  uint8_t bytes[4];
  ReadExact(bytes, sizeof bytes);
  // The four bytes are reinterpreted as the float's bit pattern, without any numeric conversion.
  return std::bit_cast<float>(FromLittleEndian<uint32_t>(bytes));
}

void TStream::WriteByte(uint8_t value) {
  WriteExact(&value, 1);
}

void TStream::WriteWord(uint16_t value) {
  uint8_t bytes[2];
  ToLittleEndian(value, bytes);
  WriteExact(bytes, sizeof bytes);
}

void TStream::WriteInt32(int32_t value) {
  uint8_t bytes[4];
  ToLittleEndian(value, bytes);
  WriteExact(bytes, sizeof bytes);
}

void TStream::WriteInt64(int64_t value) {
  uint8_t bytes[8];
  ToLittleEndian(value, bytes);
  WriteExact(bytes, sizeof bytes);
}

void TStream::WriteFloat32(float value) {
  uint8_t bytes[4];
  ToLittleEndian(std::bit_cast<uint32_t>(value), bytes);
  WriteExact(bytes, sizeof bytes);
}

void TStream::WriteAnsi(std::string_view text) {
  // 2500 bytes go out as 1024, 1024 and 452.
  for (size_t done = 0; done < text.size(); done += kTextPieceBytes) {
    WriteExact(text.data() + done, std::min(kTextPieceBytes, text.size() - done));
  }
}

void TStream::WriteWide(std::u16string_view text) {
  uint8_t piece[kTextPieceBytes];
  size_t used = 0;
  for (char16_t unit : text) {
    // Low byte first; 512 units fill the piece.
    piece[used++] = static_cast<uint8_t>(unit & 0xFF);
    piece[used++] = static_cast<uint8_t>(unit >> 8);
    if (used == sizeof piece) {
      WriteExact(piece, used);
      used = 0;
    }
  }
  // Flushes the last, partly filled piece; when it is empty, WriteExact does nothing.
  WriteExact(piece, used);
}

size_t TStream::ReadWideChars(TWideString& text, size_t start, size_t count) {
  // A caller must size `text` first; the units are stored by index and never appended.
  OrvAssert(start <= text.size() && count <= text.size() - start,
            "ReadWideChars: the text is too short for the units asked");
  uint8_t piece[kTextPieceBytes];
  size_t done = 0;
  size_t carried = 0;  // a unit's first byte left over from a read that ended mid-unit
  while (done < count) {
    // A byte carried from the last read already sits at piece[0], so the read goes after it and
    // asks for one byte less. For 3 units: want 6; if 5 bytes arrive, 2 units are stored and 1
    // byte carries; the next want is 2 - 1 = 1.
    const size_t want = std::min(sizeof piece, (count - done) * 2) - carried;
    const size_t got = Read(piece + carried, want);
    // At the end of the stream, a carried odd byte is dropped and not counted.
    if (got == 0) break;
    const size_t bytes = carried + got;
    const size_t units = bytes / 2;
    for (size_t i = 0; i < units; ++i) {
      text[start + done + i] = static_cast<char16_t>(piece[2 * i] | (piece[2 * i + 1] << 8));
    }
    done += units;
    carried = bytes % 2;
    // The leftover byte moves to the front so the next read completes its unit.
    if (carried != 0) piece[0] = piece[bytes - 1];
  }
  return done;
}

size_t TStream::ReadAnsiChars(std::string& text, size_t start, size_t count) {
  OrvAssert(start <= text.size() && count <= text.size() - start,
            "ReadAnsiChars: the text is too short for the bytes asked");
  size_t done = 0;
  while (done < count) {
    const size_t want = std::min(kAnsiReadPieceBytes, count - done);
    // Reads straight into the string's storage, which the assertion guarantees is long enough.
    const size_t got = Read(text.data() + start + done, want);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace orv
