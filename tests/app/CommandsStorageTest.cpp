/*
 * Checks the command-line helpers: the tokenizer, the switch store, integer values, monitor and
 * parent-window choice, the instance lock name and the help text. Most tests are tables whose rows
 * are traced with SCOPED_TRACE, so a failure names its row. The threaded test relies on a race
 * detector to catch writes made during lookups.
 */
#include "app/CommandsStorage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/ProcessValues.h"
#include "app/SwitchTable.h"

namespace orv {
namespace {

// The tokenizer on command-line texts (the argument of the action that runs another presentation,
// a child's command line).
TEST(CommandsStorage, SplitCommandLine) {
  // Quotes group blanks and are dropped, an empty quoted pair still gives an empty token, and a
  // control character separates like a blank ("-a\x01x" gives "-a" and "x"). In "x\"\"\"y" the
  // first pair is an empty group and the third quote opens a group that runs to the end, giving
  // "xy".
  const struct {
    const char16_t* text;
    std::vector<std::u16string> parameters;
  } cases[] = {
      {u"", {}},
      {u"   \t\r\n ", {}},
      {u"prog -slide 3", {u"prog", u"-slide", u"3"}},
      {u"  prog\t-a\x01x  ", {u"prog", u"-a", u"x"}},
      {u"prog -filename \"/a b/x.orv\"", {u"prog", u"-filename", u"/a b/x.orv"}},
      {u"a\"b c\"d", {u"ab cd"}},  // letter, quote, letter, blank, letter, quote, letter
      {u"\"\" next", {u"", u"next"}},
      {u"\"unterminated rest", {u"unterminated rest"}},
      {u"x\"\"\"y", {u"xy"}},
      {u"\"a\"\"b\"", {u"ab"}},
      {u"\"C:\\Program Files\\show.exe\" /s", {u"C:\\Program Files\\show.exe", u"/s"}},
      {u"\u00e9t\u00e9 \u4e2d", {u"\u00e9t\u00e9", u"\u4e2d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    EXPECT_EQ(SplitCommandLine(std::u16string_view(c.text)), c.parameters);
  }
  // The narrow-string overload must split the same way as the wide one.
  EXPECT_EQ(SplitCommandLine(std::string_view("p \"x y\" z")),
            (std::vector<std::string>{"p", "x y", "z"}));
}

// The switch store over raw parameters: names in any case, values in order, values before the
// first switch under the empty name, "/s" as a value found by HasParameter.
TEST(CommandsStorage, SwitchStore) {
  // The program path and "extra" come before any switch, so they are values of the empty name.
  // "-SLIDE" and "-slide" merge their values in order, and "/s" counts as a value of slide because
  // it has no leading dash. The empty entry after "-gdi" gives gdi no value.
  const std::vector<std::string> raw = {"/opt/show/orvplay",
                                        "extra",
                                        "-SLIDE",
                                        "3",
                                        "-FileName",
                                        "/a b/x.orv",
                                        "-gdi",
                                        "",
                                        "-slide",
                                        "7",
                                        "/s",
                                        "-Ünï",
                                        "Vâl"};
  TCommandsStorage store(raw);
  const struct {
    const char* name;
    bool present;
    std::vector<std::string> values;
  } cases[] = {
      {"", true, {"/opt/show/orvplay", "extra"}},
      {"slide", true, {"3", "7", "/s"}},
      {"SLIDE", true, {"3", "7", "/s"}},
      {"Slide", true, {"3", "7", "/s"}},
      {"filename", true, {"/a b/x.orv"}},
      {"gdi", true, {}},
      {"ünï", true, {"Vâl"}},
      {"ÜNÏ", true, {"Vâl"}},
      {"log", false, {}},
      {"s", false, {}},
      {"-slide", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store.HasSwitch(c.name), c.present);
    for (size_t i = 0; i < c.values.size(); ++i) {
      std::string value;
      EXPECT_TRUE(store.GetSwitchValue(c.name, i, value));
      EXPECT_EQ(value, c.values[i]);
    }
    // The index one past the last value must fail and leave the output untouched.
    std::string untouched = "keep";
    EXPECT_FALSE(store.GetSwitchValue(c.name, c.values.size(), untouched));
    EXPECT_EQ(untouched, "keep");
  }
  // Raw parameters are compared exactly: case and trailing blanks matter here, unlike switch
  // names.
  EXPECT_TRUE(store.HasParameter("/s"));
  EXPECT_FALSE(store.HasParameter("/S"));
  EXPECT_TRUE(store.HasParameter("-SLIDE"));
  EXPECT_FALSE(store.HasParameter("-slide "));
  EXPECT_EQ(store.RawParameters(), raw);
}

// A store built from a command-line text, as for running another presentation.
TEST(CommandsStorage, FromCommandLineText) {
  // The quoted first token becomes the value of the empty name with its blank kept. "-startup" is
  // both a raw parameter and a switch with no value.
  auto store = TCommandsStorage::FromCommandLine(u"\"/shows/next show.orv\" -Slide 4 -startup");
  EXPECT_EQ(store->SwitchValue("", 0), "/shows/next show.orv");
  EXPECT_EQ(store->SwitchValue("slide", 0), "4");
  EXPECT_TRUE(store->HasParameter("-startup"));
  EXPECT_TRUE(store->HasSwitch("startup"));
}

TEST(CommandsStorage, ValueAsInteger) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"3", 3},
      {"-2", -2},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", -1},
      {"-2147483649", -1},
      {"99999999999999999999", -1},
      {"", -1},
      {"-", -1},
      {"+", -1},
      {"word", -1},
      {"3x", -1},
      {" 3", -1},
      {"3 ", -1},
      {"0x10", -1},
      {"1.5", -1},
  };
  // Only a whole signed decimal within 32 bits parses; blanks, hexadecimal, fractions, bare signs
  // and overflow all give the default passed in, here -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValueAsInteger(c.text, -1), c.value);
  }
}

// "-display": a valid 1-based number picks that monitor; anything else the primary one.
TEST(CommandsStorage, ChooseMonitor) {
  // The fallback is the primary monitor, wherever it sits, or index 0 when none is marked.
  std::vector<platform::TMonitorInfo> two(2);
  two[0].primary = true;
  std::vector<platform::TMonitorInfo> secondPrimary(3);
  secondPrimary[1].primary = true;
  std::vector<platform::TMonitorInfo> nonePrimary(2);
  // "-display 2" gives index 1 (1-based to 0-based); "0", "9", "-1" and "two" fall back to the
  // primary.
  const struct {
    const char* name;
    std::vector<std::string> raw;
    const std::vector<platform::TMonitorInfo>* monitors;
    size_t index;
  } cases[] = {
      {"no switch", {"p"}, &two, 0},
      {"no value", {"p", "-display"}, &two, 0},
      {"zero", {"p", "-display", "0"}, &two, 0},
      {"nine", {"p", "-display", "9"}, &two, 0},
      {"two", {"p", "-display", "2"}, &two, 1},
      {"word", {"p", "-DISPLAY", "two"}, &two, 0},
      {"negative", {"p", "-display", "-1"}, &two, 0},
      {"primary found", {"p"}, &secondPrimary, 1},
      {"three of three", {"p", "-display", "3"}, &secondPrimary, 2},
      {"none primary", {"p"}, &nonePrimary, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCommandsStorage store(c.raw);
    EXPECT_EQ(ChooseMonitor(store, *c.monitors), c.index);
  }
  TCommandsStorage store(std::vector<std::string>{"p", "-display", "1"});
  // With no monitors the answer is 0, even for a number that looks valid.
  EXPECT_EQ(ChooseMonitor(store, {}), 0u);
}

TEST(CommandsStorage, ParentWindow) {
  const struct {
    std::vector<std::string> raw;
    // Only a number after "-ownerwnd" counts; a bare number or a non-numeric value gives 0.
    int64_t window;
  } cases[] = {
      {{"p"}, 0},
      {{"p", "123"}, 0},
      {{"p", "-ownerwnd", "123"}, 123},
      {{"p", "-startup", "-ownerwnd", "4567"}, 4567},
      {{"p", "-ownerwnd", "abc"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.back());
    EXPECT_EQ(ParentWindow(c.raw), c.window);
  }
}

// The lock name carries the three hashes and the file name, and stays a plain file name whatever
// the program is called.
TEST(CommandsStorage, InstanceLockName) {
  EXPECT_EQ(InstanceLockName("/opt/show/run.scr"),
            "Instance_ID" + std::to_string(CommandsHash("/opt/show/run.scr")) +
                std::to_string(CommandsHash("/opt/show")) +
                std::to_string(CommandsHash("run.scr")) + "run.scr");
  // For "ab" the hash is 0x61 * 16 + 0x62 = 1650.
  EXPECT_EQ(CommandsHash("ab"), 0x61u * 16 + 0x62u);
  // A path with "..", a newline, a 400-character name or no slash at all must still give a name
  // with no slash or newline, at most 200 characters, and never "..".
  for (const std::string& path :
       std::vector<std::string>{"/x/..", "/x/a\nb", "/x/" + std::string(400, 'n'), "relative"}) {
    SCOPED_TRACE(path);
    std::string name = InstanceLockName(path);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\n'), std::string::npos);
    EXPECT_LE(name.size(), 200u);
    EXPECT_NE(name, "..");
  }
}

// Several threads read one store at once; the lookups write nothing (ThreadSanitizer checks).
TEST(CommandsStorage, ReadsFromSeveralThreads) {
  const TCommandsStorage store(
      std::vector<std::string>{"p", "-slide", "3", "-gdi", "-display", "2"});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      const char* names[] = {"slide", "gdi", "display", "missing"};
      for (int i = 0; i < 2000; ++i) {
        // (i + t) % 4 staggers the names, so the threads ask for different switches at the same
        // moment.
        const char* name = names[(i + t) % 4];
        std::string value;
        bool has = store.HasSwitch(name);
        EXPECT_EQ(has, std::string(name) != "missing");
        // The result is ignored; only the concurrent access matters here.
        store.GetSwitchValue(name, 0, value);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

// Every row of the switch table shows in the help text.
TEST(CommandsStorage, HelpListsEverySwitch) {
  std::string help = HelpText("orvplay");
  for (const TSwitchInfo& info : SwitchTable()) {
    // Raw-parameter rows show as written and the others with a leading dash. Each must appear at
    // the start of an indented line, followed by a blank.
    std::string shown = info.form == TSwitchForm::RawParameter ? std::string(info.name)
                                                               : "-" + std::string(info.name);
    SCOPED_TRACE(shown);
    EXPECT_NE(help.find("\n  " + shown + " "), std::string::npos);
  }
}

}  // namespace
}  // namespace orv
