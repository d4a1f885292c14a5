#pragma once

#include <cstdint>
#include <vector>

#include "config/TextParser.h"
#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"

namespace orv {

// Writes lines of wide text to a stream in one encoding, buffered. Creation writes the
// byte-order mark at once (into the buffer). The writer borrows the stream until Detach or
// destruction; destruction flushes but swallows a failure, so callers that must know call
// Flush or Detach first. One thread at a time.
class TTextWriter : public TCommonObject {
 public:
  ORV_CLASS_NAME(TTextWriter)

  // Writes the text and CR LF.
  void WriteLine(std::u16string_view text);
  // Writes the text followed by `lineEnd` (None writes no line end).
  void Write(std::u16string_view text, TLineEnd lineEnd);
  // Writes CR LF.
  void NewLine() { WriteLineEnd(TLineEnd::CRLF); }
  void WriteLineEnd(TLineEnd lineEnd);

  // Writes the buffer to the stream. Throws EStreamWriteError when the stream took fewer bytes
  // or there is no stream.
  virtual void Flush() = 0;
  // Flushes and forgets the stream. Throws what Flush throws (the stream is forgotten anyway).
  void Detach();

 protected:
  explicit TTextWriter(TStream& stream) : m_stream(&stream) {}
  virtual void WriteBOM() = 0;
  virtual void WriteText(std::u16string_view text) = 0;

  TStream* m_stream;
};

// UTF-16 little-endian, byte-order mark FF FE.
class TUnicodeWriter : public TTextWriter {
 public:
  static constexpr size_t kBufferBytes = 32768;

  explicit TUnicodeWriter(TStream& stream);
  ~TUnicodeWriter() override;
  ORV_CLASS_NAME(TUnicodeWriter)

  void Flush() override;

 protected:
  struct TNoBOM {};
  TUnicodeWriter(TStream& stream, TNoBOM);
  void WriteBOM() override;
  void WriteText(std::u16string_view text) override;

  std::vector<uint8_t> m_buffer;
};

// UTF-8, byte-order mark EF BB BF. A surrogate pair becomes one four-byte sequence; a high
// surrogate followed by anything but a low surrogate raises EInvalidChar; a surrogate alone at
// the end of a text, or a lone low surrogate, is written as U+FFFD so the output stays UTF-8.
class TUTF8Writer : public TUnicodeWriter {
 public:
  explicit TUTF8Writer(TStream& stream);
  ORV_CLASS_NAME(TUTF8Writer)

 protected:
  void WriteBOM() override;
  void WriteText(std::u16string_view text) override;
};

}  // namespace orv
