/*
 * Tests TSpeedStorage's text form, its real-number formatting and its change callback. Each load
 * case runs LoadSpeed on a fresh storage, checks the returned validity, then saves and compares
 * the text written back. That save is checked even when the load fails, so the state left after
 * rejected input is pinned too. The format cases check FormatSpeedReal on its own, and the
 * callback test counts reports over a mix of accepted and rejected calls.
 */
#include "model/SpeedStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// Widens by copying each char into one code unit, so it only gives the right text for ASCII input.
TWideString W(const std::string& ascii) {
  return TWideString(ascii.begin(), ascii.end());
}

struct TLoadCase {
  const char* name;
  const char* text;
  // The result LoadSpeed must return for this text.
  bool valid;
  // The storage written back after loading.
  const char* saved;
};

// Speed texts: valid forms, the reset of malformed ones, and intervals that do not fit the key
// times (dropped) or whose fractions are out of order (clamped).
TEST(SpeedStorage, LoadsTable) {
  const std::vector<TLoadCase> cases = {
      {"typical", "4;0;1000;2000;3000;1;0;3;0;1;0;1;", true, "4;0;1000;2000;3000;1;0;3;0;1;0;1;"},
      {"one key time, no interval", "1;5000;0;0;1;", true, "1;5000;0;0;1;"},
      {"defaults are optional", "2;0;10;1;0;1;0.3;0.7;", true, "2;0;10;1;0;1;0.3;0.7;0;1;"},
      {"defaults read", "2;0;10;0;0.2;0.9;", true, "2;0;10;0;0.2;0.9;"},
      {"empty storage", "0;0;", true, "0;0;0;1;"},
      {"negative key time", "2;-500;+10;0;", true, "2;-500;10;0;0;1;"},
      {"exponent real", "2;0;10;1;0;1;2.5e-1;1E0;", true, "2;0;10;1;0;1;0.25;1;0;1;"},
      {"second field not a number", "1;x;0;", false, "1;0;0;0;1;"},
      {"missing final separator", "1;5000;0", false, "1;0;0;0;1;"},
      {"empty text", "", false, "1;0;0;0;1;"},
      {"key count too large", "10001;", false, "1;0;0;0;1;"},
      {"negative key count", "-1;", false, "1;0;0;0;1;"},
      {"interval count too large", "0;10001;", false, "1;0;0;0;1;"},
      {"real with comma", "2;0;10;1;0;1;0,5;1;", false, "1;0;0;0;1;"},
      {"nan is not a number", "2;0;10;1;0;1;nan;1;", false, "1;0;0;0;1;"},
      {"integer overflow", "1;2147483648;0;", false, "1;0;0;0;1;"},
      {"blank inside a number", "1; 5;0;", false, "1;0;0;0;1;"},
      {"one default only", "1;5;0;0.5;", false, "1;0;0;0;1;"},
      {"interval past the key times dropped", "2;0;10;2;0;1;0;1;0;2;0;1;", true,
       "2;0;10;1;0;1;0;1;0;1;"},
      {"reversed interval dropped", "3;0;10;20;2;2;0;0;1;0;2;0;1;", true,
       "3;0;10;20;1;0;2;0;1;0;1;"},
      {"negative index dropped", "2;0;10;1;-1;1;0;1;", true, "2;0;10;0;0;1;"},
      {"single-point interval dropped among several", "2;0;10;1;1;1;0;1;", true, "2;0;10;0;0;1;"},
      {"single-point interval kept alone", "1;0;1;0;0;0.5;0.5;", true, "1;0;1;0;0;0.5;0.5;0;1;"},
      {"fractions clamped", "2;0;10;1;0;1;-0.5;1.5;", true, "2;0;10;1;0;1;0;1;0;1;"},
      {"B below A raised to A", "2;0;10;1;0;1;0.75;0.25;", true, "2;0;10;1;0;1;0.75;0.75;0;1;"},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new storage for each case, so nothing left by one case can change the next one's save.
    TSpeedStorage storage;
    EXPECT_EQ(storage.LoadSpeed(W(c.text)), c.valid);
    // Every rejected text is expected to save as the same one-key storage, "1;0;0;0;1;".
    EXPECT_EQ(storage.SaveSpeed(), W(c.saved));
  }
}

// Reals are written in fixed notation without trailing zeros, whatever the value's binary form.
TEST(SpeedStorage, FormatsReals) {
  // 0.1 + 0.2 is not exactly 0.3 in binary, yet must print "0.3". 1e-17 must print "0", while
  // 1e-16 keeps all sixteen decimals.
  const std::vector<std::pair<double, const char*>> cases = {
      {0, "0"},    {1, "1"},           {0.3, "0.3"}, {0.25, "0.25"},
      {-0.0, "0"}, {0.1 + 0.2, "0.3"}, {1e-17, "0"}, {0.0000000000000001, "0.0000000000000001"}};
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FormatSpeedReal(value), text);
  }
}

// Every change reaches the change callback.
TEST(SpeedStorage, ReportsChanges) {
  TSpeedStorage storage;
  int changes = 0;
  storage.SetChangeCallback([&] { ++changes; });
  storage.LoadSpeed(u"bad");
  storage.ResetLinear({{0}, {10}});
  EXPECT_TRUE(storage.AddInterval(0, 1, 0.2, 0.8));
  EXPECT_FALSE(storage.AddInterval(1, 0, 0, 1));
  // Four calls are made above, and only three of them are expected to reach the callback.
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace orv
