/*
 * Turns each line of a text into one document item, classifying it by its first non-blank
 * character or word: blank, ';' comment, '=' text line, '[' section header, key line, "object" or
 * document-defined keyword header, or "end". m_current is the collection that receives new items,
 * and m_open stacks the collections to return to: an object header pushes and "end" pops. A
 * section header is always added to the document itself and becomes m_current without touching the
 * stack. Lines of no known form go to Report, whose hook may throw EIniParseError to stop Parse.
 */
#include "config/IniParser.h"

#include "foundation/CaseFold.h"

namespace orv {

namespace {

bool Blank(TWideChar c) {
  return c == u' ' || c == u'\t';
}

// First index >= from that is not blank, or line.size().
size_t SkipBlanks(const TWideString& line, size_t from) {
  while (from < line.size() && Blank(line[from])) ++from;
  return from;
}

// Whether line[start, end) equals `lowerWord` after lower-casing.
bool WordIs(const TWideString& line, size_t start, size_t end, std::u16string_view lowerWord) {
  if (end - start != lowerWord.size()) return false;
  for (size_t i = 0; i < lowerWord.size(); ++i) {
    if (LowerCaseChar(line[start + i]) != lowerWord[i]) return false;
  }
  return true;
}

}  // namespace

bool TIniParser::Parse(TStream& stream) {
  // Lines before any section header go into the document itself.
  m_current = &m_document;
  m_open.clear();
  TTextParser text(stream);
  // Stays -1 when the stream yields no line; it is the line handed to the hook when an exception
  // stops the parse.
  int64_t lastLine = -1;
  try {
    for (bool more = text.Restart(); more; more = text.ReadLine()) {
      lastLine = text.LineNumber();
      ParseLine(text.Line(), lastLine);
    }
    // Objects still open at the end of the text are reported with code 1 and index 0.
    if (!m_open.empty()) Report(1, 0, lastLine);
  } catch (const EIniParseError& error) {
    // m_inReport is still true when the hook itself threw from Report, so that error is not
    // reported twice; any other EIniParseError is passed to the hook once with its code.
    if (!m_inReport) {
      m_inReport = true;
      try {
        m_document.ParseError(error.Code(), 0, lastLine);
      } catch (const EIniParseError&) {
        // The parse is stopping anyway.
      }
    }
    m_inReport = false;
    return false;
  }
  return true;
}

// If the hook throws, m_inReport stays true, which is how Parse recognises the hook's own
// exception.
void TIniParser::Report(int code, size_t index, int64_t lineNumber) {
  m_inReport = true;
  m_document.ParseError(code, index, lineNumber);
  m_inReport = false;
}

void TIniParser::ParseLine(const TWideString& line, int64_t lineNumber) {
  // Indices below are 0-based; items keep 1-based ones.
  const size_t size = line.size();
  const size_t first = SkipBlanks(line, 0);
  if (first == size) {
    m_current->Add(std::make_unique<TIniEmptyLine>());
    return;
  }
  const TWideChar lead = line[first];
  if (lead == u';') {
    m_current->Add(std::make_unique<TIniComment>(line, first + 1));
    return;
  }
  if (lead == u'=') {
    m_current->Add(std::make_unique<TIniTextLine>(line));
    return;
  }
  if (lead == u'[') {
    const size_t nameStart = SkipBlanks(line, first + 1);
    // The search starts after the first name character, so "[]" finds no ']' and becomes a text
    // line; "[a]" gives nameStart 1 and close 2.
    const size_t close = nameStart < size ? line.find(u']', nameStart + 1) : TWideString::npos;
    if (close == TWideString::npos) {
      m_current->Add(std::make_unique<TIniTextLine>(line));
      return;
    }
    size_t nameEnd = close;
    while (nameEnd > nameStart && Blank(line[nameEnd - 1])) --nameEnd;
    // Sections never nest: the new section replaces m_current directly, even inside an open
    // object.
    m_current = &static_cast<TIniSection&>(
        m_document.Add(std::make_unique<TIniSection>(line, nameStart + 1, nameEnd - nameStart)));
    return;
  }

  size_t wordEnd = first;
  while (wordEnd < size && !Blank(line[wordEnd])) ++wordEnd;
  // '=' inside the first word ends the key there ("a=1" gives key "a"); otherwise the word is a
  // key only if the next non-blank is '=' ("a = 1"). For "x y=1", wordEnd is 1, line[2] is 'y', so
  // it is not a key line.
  size_t equals = line.find(u'=', first);
  if (equals >= wordEnd) {
    const size_t after = SkipBlanks(line, wordEnd);
    equals = after < size && line[after] == u'=' ? after : TWideString::npos;
  }
  if (equals != TWideString::npos) {
    const size_t keyEnd = equals < wordEnd ? equals : wordEnd;
    const size_t valueStart = SkipBlanks(line, equals + 1);
    m_current->Add(std::make_unique<TIniIdent>(line, first + 1, keyEnd - first, valueStart + 1));
    return;
  }

  // WordIs matches case-insensitively, so "Object" and "OBJECT" open an object too.
  if (WordIs(line, first, wordEnd, u"object")) {
    OpenObject(line, wordEnd, {}, false);
    return;
  }
  if (WordIs(line, first, wordEnd, u"end")) {
    auto* object = dynamic_cast<TIniObject*>(m_current);
    // "end" closes only when the current collection is an object with a collection to return to;
    // otherwise it is reported with code 0 and dropped.
    if (object == nullptr || m_open.empty()) {
      Report(0, first + 1, lineNumber);
      return;
    }
    // The "end" line is kept as the object's last child and marked, so saving writes it back.
    object->SetEndLine(&object->Add(std::make_unique<TIniTextLine>(line)));
    m_current = m_open.back();
    m_open.pop_back();
    return;
  }
  const TWideString word = LowerCase(std::u16string_view(line).substr(first, wordEnd - first));
  // Any other first word opens an object only when the document accepts it; the base TIniStorage
  // accepts none.
  if (m_document.IsObjectKeyword(word)) {
    OpenObject(line, wordEnd, word, true);
    return;
  }
  Report(2, first + 1, lineNumber);
}

void TIniParser::OpenObject(const TWideString& line, size_t wordEnd, std::u16string_view keyword,
                            bool extra) {
  const size_t size = line.size();
  const size_t nameStart = SkipBlanks(line, wordEnd);
  // The last ':' counts only if it lies after the keyword. "object a : TB" gives name "a" and
  // class "TB"; "object TB" has no colon, so the name is empty and the class starts where the name
  // would.
  const size_t colon = line.rfind(u':');
  size_t nameLength = 0;
  size_t classStart = nameStart;
  if (colon != TWideString::npos && colon >= wordEnd) {
    size_t nameEnd = colon;
    while (nameEnd > nameStart && Blank(line[nameEnd - 1])) --nameEnd;
    nameLength = nameEnd > nameStart ? nameEnd - nameStart : 0;
    classStart = SkipBlanks(line, colon + 1);
  }
  std::unique_ptr<TIniObject> object;
  if (extra) {
    object = std::make_unique<TIniExtraObject>(line, nameStart + 1, nameLength, classStart + 1,
                                               TWideString(keyword));
  } else {
    object = std::make_unique<TIniObject>(line, nameStart + 1, nameLength, classStart + 1);
  }
  (void)size;
  // The parent is pushed before descending so that "end" can restore it.
  m_open.push_back(m_current);
  m_current = &static_cast<TIniObject&>(m_current->Add(std::move(object)));
}

}  // namespace orv
