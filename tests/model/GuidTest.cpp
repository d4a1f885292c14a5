#include "model/Guid.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/Utf8.h"

namespace orv {
namespace {

// Registry form with braces and upper-case hexadecimal; consecutive texts differ.
TEST(Guid, RegistryTextForm) {
  // Braces at both ends, dashes after 8, 4, 4 and 4 digits, upper-case hexadecimal elsewhere.
  const auto wellFormed = [](std::u16string_view text) {
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      const char16_t c = text[i];
      const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
      if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
  };
  std::set<TWideString> seen;
  for (int i = 0; i < 100; ++i) {
    const TWideString guid = NewGuidText();
    EXPECT_TRUE(wellFormed(guid)) << WideToUTF8(guid);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace orv
