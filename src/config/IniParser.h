#pragma once

#include <cstdint>
#include <vector>

#include "config/IniStorage.h"
#include "config/TextParser.h"
#include "foundation/CommonException.h"

namespace orv {

// Stops a parse; Code() is the report code handed to the document's error hook.
class EIniParseError : public TCommonException {
 public:
  [[gnu::always_inline]] EIniParseError() : TCommonException(DefaultMessage("EIniParseError")) {}
  [[gnu::always_inline]] explicit EIniParseError(int code)
      : TCommonException(DefaultMessage("EIniParseError")), m_code(code) {}
  [[gnu::always_inline]] EIniParseError(int code, std::string message)
      : TCommonException(std::move(message)), m_code(code) {}
  std::string ClassName() const override { return "EIniParseError"; }
  int Code() const noexcept { return m_code; }

 private:
  int m_code = 2;
};

// Reads a text line by line into a document (which should be empty). Every line becomes one
// item in text order: empty lines, comments, text lines, key lines, section headers, object
// headers and their "end" lines. Lines of no known form are reported to the document
// (TIniStorage::ParseError) and dropped. Nesting is tracked on an explicit stack.
class TIniParser {
 public:
  explicit TIniParser(TIniStorage& document) : m_document(document) {}

  // False when a report raised EIniParseError (the document keeps what was read). Stream and
  // encoding errors propagate.
  bool Parse(TStream& stream);

 private:
  void ParseLine(const TWideString& line, int64_t lineNumber);
  void Report(int code, size_t index, int64_t lineNumber);
  void OpenObject(const TWideString& line, size_t wordEnd, std::u16string_view keyword, bool extra);

  TIniStorage& m_document;
  TIniCollection* m_current = nullptr;
  std::vector<TIniCollection*> m_open;
  bool m_inReport = false;
};

}  // namespace orv
