#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "config/AnsiCodePage.h"
#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"

namespace orv {

// A byte sequence or code unit the encoding cannot carry (an invalid UTF-8 lead or continuation
// byte, a value above U+10FFFF, a sequence cut short by the end of the text).
ORV_EXCEPTION(EInvalidChar, TCommonException);
// A position handed to a reader that did not make it, or of another reader class.
ORV_EXCEPTION(EIncorrectPositionValue, TCommonException);

class TTextReader;

// Opaque place in a text, made by TTextReader::GetPosition for the same reader's SetPosition.
class TTextPosition : public TCommonObject {
 public:
  ORV_CLASS_NAME(TTextPosition)
};

// Decodes a byte stream into UTF-16 code units. Created only by FindReader, which picks the
// class from the byte-order mark and leaves the stream just after it. The reader borrows the
// stream (the caller keeps it alive) and reads it from its current position on; one thread at a
// time.
class TTextReader : public TCommonObject {
 public:
  explicit TTextReader(TStream& stream) : m_stream(&stream) {}
  ORV_CLASS_NAME(TTextReader)

  // Delivers up to `count` units into destination[first...], never more than the room left
  // there (destination.size() - first). Returns the units delivered; fewer only at the end of
  // the text. Throws EInvalidChar on bytes the encoding cannot carry, and what the stream throws.
  size_t Read(TWideString& destination, size_t first, size_t count);
  // The same into a raw buffer of at least `count` units.
  size_t Read(TWideChar* destination, size_t count);
  // Reads and drops up to `count` units; returns how many were skipped.
  size_t Skip(size_t count);

  // Where the next Read starts. The position belongs to this reader only.
  virtual std::unique_ptr<TTextPosition> GetPosition() const = 0;
  // Returns to a position made by GetPosition of this reader. Throws EIncorrectPositionValue for
  // a foreign position and EStreamSeekError when the stream cannot go back there.
  virtual void SetPosition(const TTextPosition& position) = 0;

  // Units delivered since the reader was created or since the position it was set to.
  int64_t CharCount() const { return m_charCount; }
  TStream& Stream() const { return *m_stream; }

 protected:
  // Fills destination with up to count units; fewer only at the end of the text.
  virtual size_t ReadUnits(TWideChar* destination, size_t count) = 0;
  // Seeks the stream to `offset` and checks that it got there (EStreamSeekError otherwise).
  void SeekStream(int64_t offset);

  TStream* m_stream;
  int64_t m_charCount = 0;
};

// Base of the readers that decode from a 32,768-byte buffer (UTF-16 in either byte order and
// UTF-8). Decode turns buffered bytes into units; the buffer is refilled as it runs empty.
class TUnicodeReader : public TTextReader {
 public:
  static constexpr size_t kBufferBytes = 32768;

  explicit TUnicodeReader(TStream& stream);
  ORV_CLASS_NAME(TUnicodeReader)

  std::unique_ptr<TTextPosition> GetPosition() const override;
  void SetPosition(const TTextPosition& position) override;

 protected:
  size_t ReadUnits(TWideChar* destination, size_t count) override;
  // Decodes whole characters from the buffer (m_offset onward) into destination; stops when the
  // destination is full or the next character is not wholly buffered. Returns the units made.
  virtual size_t Decode(TWideChar* destination, size_t count);
  // Called when the stream ends with undecoded bytes in the buffer.
  virtual void TrailingBytes() {}

  std::vector<uint8_t> m_buffer;
  size_t m_fill = 0;
  size_t m_offset = 0;
  // Stream offset of m_buffer[0].
  int64_t m_bufferStart = 0;
  // A four-byte UTF-8 character whose high surrogate was delivered and whose low surrogate is
  // owed: the stream offset of the four bytes, or -1.
  int64_t m_pendingHalf = -1;

 private:
  // Moves the unread bytes to the buffer start and reads more. False when the stream gave none.
  bool Refill();
};

// UTF-16, big-endian.
class TUnicodeBEReader : public TUnicodeReader {
 public:
  using TUnicodeReader::TUnicodeReader;
  ORV_CLASS_NAME(TUnicodeBEReader)

 protected:
  size_t Decode(TWideChar* destination, size_t count) override;
};

// UTF-8; characters above U+FFFF become surrogate pairs.
class TUTF8Reader : public TUnicodeReader {
 public:
  using TUnicodeReader::TUnicodeReader;
  ORV_CLASS_NAME(TUTF8Reader)

 protected:
  size_t Decode(TWideChar* destination, size_t count) override;
  void TrailingBytes() override;
};

// Texts without a byte-order mark, in the ANSI code page (AnsiCodePage()). A byte or byte pair
// the code page cannot map becomes unit 0.
class TAnsiReader : public TTextReader {
 public:
  static constexpr size_t kBufferBytes = 4096;

  explicit TAnsiReader(TStream& stream, TRef<TAnsiCodePage> codePage = AnsiCodePage());
  ORV_CLASS_NAME(TAnsiReader)

  std::unique_ptr<TTextPosition> GetPosition() const override;
  void SetPosition(const TTextPosition& position) override;

 protected:
  size_t ReadUnits(TWideChar* destination, size_t count) override;

 private:
  TRef<TAnsiCodePage> m_codePage;
  std::vector<uint8_t> m_buffer;
  size_t m_fill = 0;
  size_t m_offset = 0;
  int64_t m_bufferStart = 0;
};

// Picks the reader from the byte-order mark, asking in this order: FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian, EF BB BF UTF-8, and ANSI for anything else. The mark tests read one
// byte at a time and stop at the first mismatch; a test that fails puts the stream back. Throws
// EStreamReadError when the stream is empty or ends inside a mark it matches so far.
std::unique_ptr<TTextReader> FindReader(TStream& stream);

}  // namespace orv
