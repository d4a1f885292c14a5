#include "config/IniValues.h"

#include <gtest/gtest.h>

#include "foundation/Utf8.h"

namespace orv {
namespace {

constexpr std::optional<int32_t> kNone;

// Integers: decimal within 32 bits, hexadecimal as a 32-bit pattern, nothing else around them.
TEST(IniValues, IntegerForm) {
  struct Case {
    const char16_t* text;
    std::optional<int32_t> value;
  } cases[] = {
      {u"42", 42},
      {u"  42", 42},
      {u"+7", 7},
      {u"-0", 0},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", kNone},
      {u"-2147483649", kNone},
      {u"99999999999999999999", kNone},
      {u"$FF", 255},
      {u"x1f", 31},
      {u"X1F", 31},
      {u"0x10", 16},
      {u"0X7fffffff", INT32_MAX},
      {u"-$10", -16},
      {u"$FFFFFFFF", -1},
      {u"$80000000", INT32_MIN},
      {u"-$FFFFFFFF", 1},
      {u"$000000001", 1},
      {u"$100000000", kNone},
      {u"$", kNone},
      {u"0x", kNone},
      {u"", kNone},
      {u"-", kNone},
      {u"\t5", kNone},
      {u"5 ", kNone},
      {u"12a", kNone},
      {u"1e3", kNone},
      {u"1.0", kNone},
      {u"--1", kNone},
      {u"\uFF15", kNone},  // a full-width digit is not a digit here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.text));
    EXPECT_EQ(ParseIniInteger(c.text), c.value);
  }
}

// Flags: an optional "-" directly followed by decimal digits; trailing control characters go.
TEST(IniValues, FlagForm) {
  struct Case {
    const char16_t* text;
    std::optional<int32_t> value;
  } cases[] = {
      {u"1", 1},
      {u"0", 0},
      {u"-3", -3},
      {u"1\r\x01", 1},
      {u" 1", kNone},
      {u"+1", kNone},
      {u"", kNone},
      {u"-", kNone},
      {u"$1", kNone},
      {u"1 ", kNone},
      {u"4294967296", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.text));
    EXPECT_EQ(ParseIniFlagNumber(c.text), c.value);
  }
}

// Reals: "." is the separator whatever the locale; the whole text must be the number.
TEST(IniValues, RealForm) {
  struct Case {
    const char16_t* text;
    std::optional<double> value;
  } cases[] = {
      {u"1.5", 1.5},
      {u"  -2e3", -2000.0},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"+3.25E-1", 0.325},
      {u"7", 7.0},
      {u"1,5", std::nullopt},
      {u"1e", std::nullopt},
      {u"e5", std::nullopt},
      {u".", std::nullopt},
      {u"nan", std::nullopt},
      {u"inf", std::nullopt},
      {u"1e999", std::nullopt},
      {u"1.5 ", std::nullopt},
      {u"", std::nullopt},
      {u"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.text));
    EXPECT_EQ(ParseIniReal(c.text), c.value);
  }
}

// Lists: blanks before an item are skipped, blanks after it are kept.
TEST(IniValues, ListSplitting) {
  using V = std::vector<std::u16string_view>;
  EXPECT_EQ(SplitIniList(u" a, b ,c,"), (V{u"a", u"b ", u"c", u""}));
  EXPECT_EQ(SplitIniList(u""), (V{u""}));
  EXPECT_EQ(SplitIniList(u"x"), (V{u"x"}));
  EXPECT_EQ(SplitIniList(u",\t"), (V{u"", u""}));
}

}  // namespace
}  // namespace orv
