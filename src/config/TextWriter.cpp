/*
 * Encodes UTF-16 text into a byte buffer that goes to the borrowed stream when the next character
 * might not fit, on Flush, on Detach and, with failures swallowed, on destruction. Write,
 * WriteLine and WriteLineEnd all end in the virtual WriteText, so line ends pass through the same
 * encoder as the text. TUTF8Writer reuses the UTF-16 writer's buffer, Flush and destructor and
 * replaces only the byte-order mark and the encoding.
 */
#include "config/TextWriter.h"

#include "config/TextReader.h"

namespace orv {

namespace {

// A character is appended only while the buffer has room for its longest form.
constexpr size_t kUTF16Limit = TUnicodeWriter::kBufferBytes - 2;
// A flush happens only once the size exceeds the limit, so a UTF-16 buffer of at most 32766 bytes
// grows to at most 32768, and a UTF-8 buffer of at most 32762 bytes grows by at most four.
constexpr size_t kUTF8Limit = TUnicodeWriter::kBufferBytes - 6;

std::u16string_view LineEndText(TLineEnd lineEnd) {
  switch (lineEnd) {
    case TLineEnd::LF:
      return u"\n";
    case TLineEnd::CR:
      return u"\r";
    case TLineEnd::LFCR:
      return u"\n\r";
    case TLineEnd::CRLF:
      return u"\r\n";
    // None falls through to an empty view, so WriteLineEnd writes nothing for it.
    case TLineEnd::None:
      break;
  }
  return {};
}

}  // namespace

void TTextWriter::WriteLine(std::u16string_view text) {
  Write(text, TLineEnd::CRLF);
}

void TTextWriter::Write(std::u16string_view text, TLineEnd lineEnd) {
  WriteText(text);
  WriteLineEnd(lineEnd);
}

void TTextWriter::WriteLineEnd(TLineEnd lineEnd) {
  WriteText(LineEndText(lineEnd));
}

void TTextWriter::Detach() {
  struct TForget {
    TStream*& stream;
    ~TForget() { stream = nullptr; }
  } forget{m_stream};
  Flush();
}

// Delegates to the TNoBOM constructor and then calls WriteBOM; inside this constructor that call
// reaches this class's WriteBOM, which is why TUTF8Writer takes the TNoBOM form and writes its own
// mark.
TUnicodeWriter::TUnicodeWriter(TStream& stream) : TUnicodeWriter(stream, TNoBOM{}) {
  WriteBOM();
}

TUnicodeWriter::TUnicodeWriter(TStream& stream, TNoBOM) : TTextWriter(stream) {
  m_buffer.reserve(kBufferBytes);
}

TUnicodeWriter::~TUnicodeWriter() {
  if (m_stream == nullptr || m_buffer.empty()) return;
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; callers that need the result flush first.
  }
}

void TUnicodeWriter::Flush() {
  if (m_stream == nullptr) throw EStreamWriteError();
  if (m_buffer.empty()) return;
  const size_t written = m_stream->Write(m_buffer.data(), m_buffer.size());
  const bool complete = written == m_buffer.size();
  // The buffer is emptied before the check, so after a short write these bytes are dropped rather
  // than sent again by the next Flush.
  m_buffer.clear();
  if (!complete) throw EStreamWriteError();
}

void TUnicodeWriter::WriteBOM() {
  m_buffer.insert(m_buffer.end(), {0xFF, 0xFE});
}

void TUnicodeWriter::WriteText(std::u16string_view text) {
  for (TWideChar c : text) {
    if (m_buffer.size() > kUTF16Limit) Flush();
    // Low byte first, which makes the output little-endian.
    m_buffer.push_back(static_cast<uint8_t>(c & 0xFF));
    m_buffer.push_back(static_cast<uint8_t>(c >> 8));
  }
}

TUTF8Writer::TUTF8Writer(TStream& stream) : TUnicodeWriter(stream, TNoBOM{}) {
  WriteBOM();
}

void TUTF8Writer::WriteBOM() {
  m_buffer.insert(m_buffer.end(), {0xEF, 0xBB, 0xBF});
}

void TUTF8Writer::WriteText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (m_buffer.size() > kUTF8Limit) Flush();
    uint32_t value = text[i];
    if (value < 0x80) {
      m_buffer.push_back(static_cast<uint8_t>(value));
      continue;
    }
    if (value >= 0xD800 && value <= 0xDBFF) {
      if (i + 1 == text.size()) {
        value = 0xFFFD;
      } else if (text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0
        // 9F 98 80. A pair split across two WriteText calls takes the end-of-text branch, so its
        // high surrogate becomes U+FFFD and its low surrogate becomes U+FFFD too.
        value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else {
        throw EInvalidChar();
      }
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
      value = 0xFFFD;
    }
    if (value < 0x800) {
      m_buffer.push_back(static_cast<uint8_t>(0xC0 | (value >> 6)));
      m_buffer.push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
      m_buffer.push_back(static_cast<uint8_t>(0xE0 | (value >> 12)));
      m_buffer.push_back(static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F)));
      m_buffer.push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
    } else {
      m_buffer.push_back(static_cast<uint8_t>(0xF0 | (value >> 18)));
      m_buffer.push_back(static_cast<uint8_t>(0x80 | ((value >> 12) & 0x3F)));
      m_buffer.push_back(static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F)));
      m_buffer.push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
    }
  }
}

}  // namespace orv
