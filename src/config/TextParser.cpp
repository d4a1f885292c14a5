/*
 * Implements the 1-based line scans and the buffered line splitter. TTextParser pulls code units
 * from its TTextReader into a fixed 4096-unit buffer, builds each line across refills and records
 * how it ended. m_unitsBefore plus m_index is the offset of the next unit from the text start,
 * which LineOffset reports. Attach leaves the parser at end of text, so Restart must run before
 * ReadLine delivers anything.
 */
#include "config/TextParser.h"

#include <algorithm>

namespace orv {

size_t TStringParser::FindFirstOf(std::u16string_view set, size_t from, size_t to) const {
  // The clamp makes a not-found result Length() + 1 when `to` lies past the end, not the given to
  // + 1.
  to = std::min(to, m_line.size());
  for (size_t i = std::max<size_t>(from, 1); i <= to; ++i) {
    if (set.find(m_line[i - 1]) != std::u16string_view::npos) return i;
  }
  return to + 1;
}

size_t TStringParser::FindLastOf(std::u16string_view set, size_t from, size_t to) const {
  // Raising from to 1 keeps the unsigned countdown from wrapping below 0; a not-found result is
  // then at least 0.
  from = std::max<size_t>(from, 1);
  for (size_t i = std::min(to, m_line.size()); i >= from; --i) {
    if (set.find(m_line[i - 1]) != std::u16string_view::npos) return i;
  }
  return from - 1;
}

TTextParser::TTextParser() : m_buffer(kBufferUnits, u'\0') {}

TTextParser::TTextParser(TStream& stream) : TTextParser() {
  Attach(stream, false);
}

TTextParser::~TTextParser() {
  Release();
}

void TTextParser::Release() {
  // The saved position and the reader go before an owned stream is freed, since the reader reads
  // through that stream.
  m_start.reset();
  m_reader.reset();
  if (m_ownsStream && m_stream != nullptr) TObjectFree{}(m_stream);
  m_stream = nullptr;
  m_ownsStream = false;
  // Left at end of text: ReadLine answers false until Restart runs.
  m_eof = true;
  m_fill = m_index = 0;
  m_line.clear();
}

void TTextParser::Attach(TStream& stream, bool ownsStream) {
  Release();
  m_stream = &stream;
  m_ownsStream = ownsStream;
  m_reader = FindReader(stream);
  m_start = m_reader->GetPosition();
}

void TTextParser::Attach(std::unique_ptr<TStream> stream) {
  // Bound before release() empties the pointer, because FindReader still needs the stream.
  TStream& attached = *stream;
  Release();
  m_stream = stream.release();
  m_ownsStream = true;
  m_reader = FindReader(attached);
  m_start = m_reader->GetPosition();
}

void TTextParser::AttachReader(std::unique_ptr<TTextReader> reader, bool ownsStream) {
  Release();
  m_stream = &reader->Stream();
  m_ownsStream = ownsStream;
  m_reader = std::move(reader);
  m_start = m_reader->GetPosition();
}

TStream* TTextParser::DetachStream() {
  TStream* stream = m_stream;
  m_stream = nullptr;
  m_ownsStream = false;
  // The reader is destroyed, not handed back; only the stream survives.
  m_reader.reset();
  m_start.reset();
  m_eof = true;
  return stream;
}

std::unique_ptr<TTextReader> TTextParser::DetachReader() {
  m_start.reset();
  // The stream pointer and its ownership flag stay as they were.
  m_eof = true;
  return std::move(m_reader);
}

bool TTextParser::FillBuffer() {
  // Adds the units of the buffer being replaced, so offsets keep counting from the text start.
  m_unitsBefore += static_cast<int64_t>(m_fill);
  m_index = 0;
  m_fill = m_reader->Read(m_buffer.data(), kBufferUnits);
  if (m_fill == 0) m_eof = true;
  return m_fill != 0;
}

bool TTextParser::Restart() {
  // -1 so that the first ReadLine makes it 0.
  m_lineNumber = -1;
  m_lineEnd = TLineEnd::None;
  m_line.clear();
  if (m_reader == nullptr || m_start == nullptr) {
    m_eof = true;
    return false;
  }
  m_eof = false;
  m_reader->SetPosition(*m_start);
  // Zeroed together with m_fill so that FillBuffer adds nothing and offsets start at 0.
  m_unitsBefore = 0;
  m_fill = m_index = 0;
  m_lineOffset = 0;
  if (!FillBuffer()) return false;
  return ReadLine();
}

bool TTextParser::ReadLine() {
  // Taken before any reading: the offset of the line's first unit.
  m_lineOffset = m_unitsBefore + static_cast<int64_t>(m_index);
  m_line.clear();
  if (m_eof || (m_index >= m_fill && !FillBuffer())) {
    m_lineEnd = TLineEnd::None;
    return false;
  }
  TWideChar endChar = 0;
  for (;;) {
    const TWideChar* begin = m_buffer.data() + m_index;
    const TWideChar* end = m_buffer.data() + m_fill;
    const TWideChar* p = begin;
    while (p != end && *p != u'\n' && *p != u'\r') ++p;
    m_line.append(begin, p);
    m_index = static_cast<size_t>(p - m_buffer.data());
    // A line end inside the buffer ends the line; otherwise the line continues into the next
    // buffer, or ends with the text.
    if (p != end) {
      endChar = *p;
      ++m_index;
      break;
    }
    if (!FillBuffer()) break;
  }
  if (endChar == 0) {
    m_lineEnd = TLineEnd::None;
  } else {
    const TWideChar other = endChar == u'\n' ? u'\r' : u'\n';
    // May refill just to peek at the partner unit. Example: "a" CR LF "b" gives "a" (CRLF) and "b"
    // (None); CR CR gives two empty lines ending in CR.
    if ((m_index < m_fill || FillBuffer()) && m_buffer[m_index] == other) {
      ++m_index;
      m_lineEnd = endChar == u'\n' ? TLineEnd::LFCR : TLineEnd::CRLF;
    } else {
      m_lineEnd = endChar == u'\n' ? TLineEnd::LF : TLineEnd::CR;
    }
  }
  ++m_lineNumber;
  return true;
}

TWideChar TTextParser::NextChar() {
  if (m_eof || (m_index >= m_fill && !FillBuffer())) return 0;
  return m_buffer[m_index++];
}

}  // namespace orv
