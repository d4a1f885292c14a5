#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "config/TextReader.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"

namespace orv {

// How a line ended.
enum class TLineEnd : uint8_t {
  LF = 0,
  CR = 1,
  LFCR = 2,
  CRLF = 3,
  None = 4,  // last line of a text without a final line end, or nothing read yet
};

inline bool IsBlank(TWideChar c) {
  return c == u' ' || c == u'\t';
}

// Scanning helpers over one line of text. Indices are 1-based: 1 is the first unit, Length() + 1
// is one past the end.
class TStringParser {
 public:
  const TWideString& Line() const { return m_line; }
  size_t Length() const { return m_line.size(); }
  // Unit at 1-based index (1..Length()).
  TWideChar At(size_t index) const { return m_line[index - 1]; }

  // First index >= from where test fails, or Length() + 1.
  template <class TTest>
  size_t SkipWhile(size_t from, TTest test) const {
    while (from <= m_line.size() && test(m_line[from - 1])) ++from;
    return from;
  }
  // First index >= from where test holds, or Length() + 1.
  template <class TTest>
  size_t SkipUntil(size_t from, TTest test) const {
    while (from <= m_line.size() && !test(m_line[from - 1])) ++from;
    return from;
  }
  // Last index <= from (and >= start) where test fails, or start - 1.
  template <class TTest>
  size_t SkipBackWhile(size_t from, size_t start, TTest test) const {
    while (from >= start && from >= 1 && test(m_line[from - 1])) --from;
    return from < start ? start - 1 : from;
  }
  // First index in [from, to] holding one of `set`, or to + 1.
  size_t FindFirstOf(std::u16string_view set, size_t from, size_t to) const;
  // Last index in [from, to] holding one of `set`, or from - 1.
  size_t FindLastOf(std::u16string_view set, size_t from, size_t to) const;

 protected:
  TWideString m_line;
};

// Splits a text into lines. The reader is picked from the byte-order mark (FindReader); every
// line is delivered without its line end, which LineEnd() tells. "a" LF "b" gives the lines "a"
// (LF) and "b" (None); a text that ends in a line end has no empty last line; an empty text has
// no line. One thread at a time.
class TTextParser : public TStringParser {
 public:
  static constexpr size_t kBufferUnits = 4096;

  TTextParser();
  // Attaches `stream` without owning it.
  explicit TTextParser(TStream& stream);
  ~TTextParser();
  TTextParser(const TTextParser&) = delete;
  TTextParser& operator=(const TTextParser&) = delete;

  // Releases what was attached, picks a reader for `stream` (from its current position) and
  // remembers where the text starts. Throws what FindReader throws (EStreamReadError for an
  // empty stream).
  void Attach(TStream& stream, bool ownsStream = false);
  void Attach(std::unique_ptr<TStream> stream);
  // Takes an already created reader; with ownsStream the reader's stream is freed with it.
  void AttachReader(std::unique_ptr<TTextReader> reader, bool ownsStream);
  // Hand the stream or reader back without freeing it (the caller takes ownership when it was
  // owned). The parser is left without a stream or reader respectively.
  TStream* DetachStream();
  std::unique_ptr<TTextReader> DetachReader();

  // Goes back to the text start and reads the first line. False when there is no line (or no
  // reader). Throws what the reader throws.
  bool Restart();
  // Reads the next line. False at the end of the text (the line is then empty).
  bool ReadLine();
  // Next code unit after the current line (consuming it), or 0 at the end.
  TWideChar NextChar();

  // 0 for the first line; -1 before it.
  int64_t LineNumber() const { return m_lineNumber; }
  TLineEnd LineEnd() const { return m_lineEnd; }
  bool Eof() const { return m_eof; }
  // Offset of the current line's first unit from the text start.
  int64_t LineOffset() const { return m_lineOffset; }

 private:
  void Release();
  // Reads the next buffer; false at the end of the text.
  bool FillBuffer();

  TStream* m_stream = nullptr;
  bool m_ownsStream = false;
  std::unique_ptr<TTextReader> m_reader;
  std::unique_ptr<TTextPosition> m_start;

  TWideString m_buffer;
  size_t m_fill = 0;
  size_t m_index = 0;
  int64_t m_unitsBefore = 0;
  int64_t m_lineOffset = 0;
  int64_t m_lineNumber = -1;
  bool m_eof = true;
  TLineEnd m_lineEnd = TLineEnd::None;
};

}  // namespace orv
