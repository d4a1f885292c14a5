#include "foundation/CaseFold.h"

#include <clocale>

#include <gtest/gtest.h>

namespace orv {
namespace {

// The maps cover more than ASCII and map one unit to one unit.
TEST(CaseFold, MapsSimpleCases) {
  struct Case {
    const char* name;
    TWideString text, lower, upper;
  } cases[] = {
      {"ascii", u"Opt_Main[1]", u"opt_main[1]", u"OPT_MAIN[1]"},
      {"latin-1", u"\u00C9t\u00E9 \u00DE\u00FE", u"\u00E9t\u00E9 \u00FE\u00FE",
       u"\u00C9T\u00C9 \u00DE\u00DE"},
      {"latin extended, alternating", u"\u0100\u0101\u0139\u013A", u"\u0101\u0101\u013A\u013A",
       u"\u0100\u0100\u0139\u0139"},
      {"greek", u"\u03A3\u03C3\u03C2", u"\u03C3\u03C3\u03C2", u"\u03A3\u03A3\u03A3"},
      {"cyrillic", u"\u0416\u0436\u0401\u0451", u"\u0436\u0436\u0451\u0451",
       u"\u0416\u0416\u0401\u0401"},
      {"fullwidth", u"\uFF21\uFF41", u"\uFF41\uFF41", u"\uFF21\uFF21"},
      // Dotted capital I lowers to plain i; sharp s has no one-unit capital and stays.
      {"one-to-many kept simple", u"\u0130\u00DF", u"i\u00DF", u"\u0130\u00DF"},
      {"no case", u"0-9 \u4E2D\uFFFF", u"0-9 \u4E2D\uFFFF", u"0-9 \u4E2D\uFFFF"},
      {"surrogates untouched", u"\U0001F600", u"\U0001F600", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LowerCase(c.text), c.lower);
    EXPECT_EQ(UpperCase(c.text), c.upper);
  }
}

// A Turkish process locale must not change the fold of "I" (keys must hash alike everywhere).
TEST(CaseFold, IgnoresProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may not be installed: the check holds either way
  EXPECT_EQ(LowerCaseChar(u'I'), u'i');
  EXPECT_EQ(UpperCaseChar(u'i'), u'I');
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace orv
