#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"
#include "foundation/Text.h"

namespace orv {

// Stream failures. Without a message of their own they carry the class-name message; the file
// stream passes the system's error text on.
ORV_EXCEPTION(EStreamError, TCommonException);
ORV_EXCEPTION(EStreamReadError, EStreamError);
ORV_EXCEPTION(EStreamWriteError, EStreamError);
ORV_EXCEPTION(EStreamSeekError, EStreamError);

// The byte-stream contract every stream of the player follows: a 64-bit position and size, reads
// that may deliver fewer bytes than asked (0 at the end), writes where fewer bytes means failure,
// and whole-stream copying. A stream is used by one thread at a time.
class TStream : public TCommonObject {
 public:
  ORV_CLASS_NAME(TStream)

  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  // Size in bytes, or -1 when the stream cannot tell.
  virtual int64_t GetSize() const = 0;
  virtual void SetSize(int64_t size) = 0;
  // Replaces the content by the whole of `source` and leaves this stream at 0. The source's
  // position is restored afterwards, also when the copy fails. A short copy of a source that
  // knows its size raises EStreamError.
  virtual void LoadFrom(TStream& source);
  // Position 0, then size 0.
  virtual void Clear();
  // Reads up to `count` bytes from `source` at its position and writes them here; returns the
  // bytes written. A write that falls short raises EStreamWriteError.
  virtual int64_t CopyFrom(TStream& source, int64_t count);
  // Reads up to `count` bytes; fewer at the end, 0 at the end.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes `count` bytes; fewer means failure.
  virtual size_t Write(const void* buffer, size_t count) = 0;

  // Typed little-endian access. A read that gets fewer bytes than the value needs raises
  // EStreamReadError, a short write EStreamWriteError.
  uint8_t ReadByte();
  uint16_t ReadWord();
  int32_t ReadInt32();
  int64_t ReadInt64();
  float ReadFloat32();
  void WriteByte(uint8_t value);
  void WriteWord(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteInt64(int64_t value);
  void WriteFloat32(float value);
  // Reads or writes exactly `count` bytes, raising on a short transfer.
  void ReadExact(void* buffer, size_t count);
  void WriteExact(const void* buffer, size_t count);
  // 8-bit text as it is, written in pieces of 1024 bytes.
  void WriteAnsi(std::string_view text);
  // Wide text as UTF-16LE, written in pieces of 1024 bytes.
  void WriteWide(std::u16string_view text);
  // Reads `count` UTF-16LE code units into text[start...]; `text` must already hold
  // start + count units. Returns the units read: the end of the stream ends it early (a trailing
  // odd byte is consumed but not counted).
  size_t ReadWideChars(TWideString& text, size_t start, size_t count);
  // The same with bytes into an 8-bit string.
  size_t ReadAnsiChars(std::string& text, size_t start, size_t count);

 protected:
  // The copy loop shared by CopyFrom implementations: pieces of `pieceSize` bytes until `count`
  // bytes were copied or the source delivers nothing.
  int64_t CopyInPieces(TStream& source, int64_t count, size_t pieceSize);
};

}  // namespace orv
