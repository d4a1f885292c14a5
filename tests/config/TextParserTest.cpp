/*
 * Tests TTextParser, which splits a stream into lines and records how each line ended, together
 * with the TStringParser scanning helpers. LinesOf drives a parser with Restart and then ReadLine
 * until it returns false, and checks along the way that LineNumber counts from zero. The cases
 * cover every kind of line end, lines longer than the buffer, returning to the first line, and the
 * not-found results of the helpers.
 */
#include "config/TextParser.h"

#include <gtest/gtest.h>

#include "config/ConfigTestUtil.h"

namespace orv {
namespace {

using test::StreamOf;

// Pairs a line's text with its end kind, so a whole parse can be checked with one EXPECT_EQ.
struct TLine {
  TWideString text;
  TLineEnd end;
  bool operator==(const TLine&) const = default;
};

void PrintTo(const TLine& line, std::ostream* os) {
  *os << testing::PrintToString(line.text) << "/" << static_cast<int>(line.end);
}

std::vector<TLine> LinesOf(const std::string& bytes) {
  auto stream = StreamOf(bytes);
  TTextParser parser(*stream);
  std::vector<TLine> lines;
  for (bool more = parser.Restart(); more; more = parser.ReadLine()) {
    // For example, the first line must report 0 and the second 1.
    EXPECT_EQ(parser.LineNumber(), static_cast<int64_t>(lines.size()));
    lines.push_back({parser.Line(), parser.LineEnd()});
  }
  return lines;
}

// Each way a line can end, and what a final line end does.
TEST(TextParser, LineEnds) {
  using E = TLineEnd;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<TLine> lines;
  } cases[] = {
      {"LF", "a\nb", {{u"a", E::LF}, {u"b", E::None}}},
      {"CR", "a\rb", {{u"a", E::CR}, {u"b", E::None}}},
      {"LF CR", "a\n\rb", {{u"a", E::LFCR}, {u"b", E::None}}},
      {"CR LF", "a\r\nb", {{u"a", E::CRLF}, {u"b", E::None}}},
      {"none", "abc", {{u"abc", E::None}}},
      {"final line end adds no line", "a\r\n", {{u"a", E::CRLF}}},
      {"CR CR is two ends", "a\r\rb", {{u"a", E::CR}, {u"", E::CR}, {u"b", E::None}}},
      {"x CR LF CR LF", "x\r\n\r\n", {{u"x", E::CRLF}, {u"", E::CRLF}}},
      {"LF LF CR", "\n\n\r", {{u"", E::LF}, {u"", E::LFCR}}},
      {"empty text", "", {}},
      {"mark only", "\xEF\xBB\xBF", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Constructing a parser on an empty stream throws EStreamReadError, so this case cannot go
    // through LinesOf.
    if (c.bytes.empty()) {
      auto stream = StreamOf("");
      EXPECT_THROW(TTextParser parser(*stream), EStreamReadError);
      continue;
    }
    EXPECT_EQ(LinesOf(c.bytes), c.lines);
  }
}

// Lines longer than the 4,096-unit buffer come whole, and a CR LF split by a refill is one end.
TEST(TextParser, LinesAcrossBufferRefills) {
  const std::string longLine(3 * TTextParser::kBufferUnits + 5, 'q');
  EXPECT_EQ(LinesOf(longLine + "\r\nz"),
            (std::vector<TLine>{{TWideString(longLine.size(), u'q'), TLineEnd::CRLF},
                                {u"z", TLineEnd::None}}));
  // This puts the CR at the last position of a full buffer, so its LF arrives only after the
  // refill.
  const std::string upToCr(TTextParser::kBufferUnits - 1, 'w');
  EXPECT_EQ(LinesOf(upToCr + "\r\nz"),
            (std::vector<TLine>{{TWideString(upToCr.size(), u'w'), TLineEnd::CRLF},
                                {u"z", TLineEnd::None}}));
}

// Restart goes back to the first line after the byte-order mark.
TEST(TextParser, RestartReturnsToFirstLine) {
  auto stream = StreamOf(
      "\xEF\xBB\xBF"
      "one\ntwo\n");
  TTextParser parser(*stream);
  ASSERT_TRUE(parser.Restart());
  ASSERT_TRUE(parser.ReadLine());
  EXPECT_EQ(parser.Line(), u"two");
  EXPECT_FALSE(parser.ReadLine());
  EXPECT_TRUE(parser.Eof());
  ASSERT_TRUE(parser.Restart());
  EXPECT_EQ(parser.Line(), u"one");
  EXPECT_EQ(parser.LineNumber(), 0);
  EXPECT_EQ(parser.NextChar(), u't');
}

// The scanning helpers report "not found" one past the range, as the parser expects.
TEST(TextParser, ScanningHelpers) {
  // Sets the protected m_line directly, so the helpers can be probed without a stream.
  struct TProbe : TStringParser {
    explicit TProbe(TWideString line) { m_line = std::move(line); }
  } probe(u"  ab = c:d:e ");
  // Positions are 1-based: in "  ab = c:d:e " the 'a' is at 3, '=' at 6, the colons at 9 and 11,
  // and Length is 13.
  EXPECT_EQ(probe.SkipWhile(1, IsBlank), 3u);
  EXPECT_EQ(probe.SkipUntil(3, IsBlank), 5u);
  EXPECT_EQ(probe.SkipBackWhile(probe.Length(), 1, IsBlank), 12u);
  // Scanning back over the all-blank range 1..2 stops at 0, one before the range.
  EXPECT_EQ(probe.SkipBackWhile(2, 1, IsBlank), 0u);
  EXPECT_EQ(probe.FindFirstOf(u":=", 1, 13), 6u);
  EXPECT_EQ(probe.FindLastOf(u":", 1, 13), 11u);
  // A search that finds nothing returns one past its range going forward (13+1=14) and one before
  // it going back (4-1=3).
  EXPECT_EQ(probe.FindFirstOf(u"#", 1, 13), 14u);
  EXPECT_EQ(probe.FindLastOf(u"#", 4, 13), 3u);
}

}  // namespace
}  // namespace orv
