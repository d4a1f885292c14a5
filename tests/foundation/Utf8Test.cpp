#include "foundation/Utf8.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Every width of sequence decodes to the right units, and encoding gives the same bytes back.
TEST(Utf8, RoundTripsEveryWidth) {
  struct Case {
    const char* name;
    std::string bytes;
    TWideString wide;
  } cases[] = {
      {"empty", "", u""},
      {"ascii", "Main=1", u"Main=1"},
      {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"basic plane end", "\xEF\xBF\xBF", u"\uFFFF"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"last scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UTF8ToWide(c.bytes), c.wide);
    EXPECT_EQ(WideToUTF8(c.wide), c.bytes);
  }
}

// Bytes that are not UTF-8 are refused, never decoded to something.
TEST(Utf8, RejectsMalformedBytes) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"lone continuation", "a\x80"},
      {"five-byte lead", "\xF8\x88\x80\x80\x80"},
      {"FE", "\xFE"},
      {"FF", "\xFF"},
      {"cut short", "ab\xE2\x82"},
      {"bad continuation", "\xC3("},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(UTF8ToWide(c.bytes), EInvalidUTF8Char);
  }
}

// A surrogate without its partner cannot be written as UTF-8; it becomes U+FFFD so that paths and
// log lines stay valid.
TEST(Utf8, LoneSurrogatesBecomeReplacementChar) {
  EXPECT_EQ(WideToUTF8(u"a\xD800"), "a\xEF\xBF\xBD");
  EXPECT_EQ(WideToUTF8(u"\xDC00z"), "\xEF\xBF\xBDz");
  const TWideString highThenLetter = {0xD83D, u'x'};
  EXPECT_EQ(WideToUTF8(highThenLetter), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace orv
