#include "model/Guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "foundation/Utf8.h"

namespace orv {
namespace {

// Registry form with braces and upper-case hexadecimal; consecutive texts differ.
TEST(Guid, RegistryTextForm) {
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::set<TWideString> seen;
  for (int i = 0; i < 100; ++i) {
    const TWideString guid = NewGuidText();
    EXPECT_TRUE(std::regex_match(WideToUTF8(guid), form)) << WideToUTF8(guid);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace orv
