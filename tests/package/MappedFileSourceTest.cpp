/*
 * Tests TMappedFileSource, which opens pictures from a folder on disk, and the parsers for its two
 * line formats. The file map sends names to replacement names, and the rotation map sends names to
 * orientation codes. Parsed lines are loaded into a source built on a fresh temporary folder.
 * Opening a name follows the file map, and the orientation hook exists only after a rotation map
 * with a valid line has been loaded. The tests also fix how image keys compare names.
 */
#include "package/MappedFileSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/Utf8.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

std::string Narrow(const std::u16string& text) {
  return WideToUTF8(text);
}

TEST(FileMap, Lines) {
  struct Case {
    std::u16string line;
    const char16_t* key;  // null: the line is skipped
    const char16_t* value;
  };
  // A leading ";" is optional and spaces around the quoted parts are trimmed. The line splits at
  // the first "=" outside quotes, then quotes are removed and both sides must be non-empty.
  const Case cases[] = {
      {u";\"C:\\a.bmp\"=\"C:\\conv\\a.jpg\"", u"C:\\a.bmp", u"C:\\conv\\a.jpg"},
      {u"a.bmp=b.jpg", u"a.bmp", u"b.jpg"},
      {u"  ;  \"x y\"  =  \"z\"  ", u"x y", u"z"},
      {u";\"a=b.jpg\"=c.jpg", u"a=b.jpg", u"c.jpg"},  // "=" inside quotes does not split
      {u";\"a=b\"=\"c=d\"", u"a=b", u"c=d"},          // the value keeps its own "="
      {u";a=b=c", u"a", u"b=c"},
      {u";\"unclosed=x", nullptr, nullptr},  // every "=" is inside quotes
      {u";a=", nullptr, nullptr},            // "=" last
      {u";=b", nullptr, nullptr},            // empty key
      {u";a=\"\"", nullptr, nullptr},        // empty value after unquoting
      {u";no separator", nullptr, nullptr},
      {u"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    const auto pair = TryParseFileMapLine(c.line);
    if (c.key == nullptr) {
      EXPECT_FALSE(pair.has_value());
      continue;
    }
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->first, c.key);
    EXPECT_EQ(pair->second, c.value);
  }
}

TEST(RotationMap, Lines) {
  struct Case {
    std::u16string line;
    const char16_t* name;  // null: skipped
    int32_t code;
  };
  // Unlike the file map, the line must start with ';"' exactly, and the name ends at the first
  // quote followed by "=". Only the codes 1, 3, 6 and 8 are accepted.
  const Case cases[] = {
      {u";\"C:\\p\\a.jpg\"=6", u"C:\\p\\a.jpg", 6},
      {u";\"a.jpg\"=1", u"a.jpg", 1},
      {u";\"a.jpg\"=3", u"a.jpg", 3},
      {u";\"a.jpg\"=8", u"a.jpg", 8},
      {u";\"a\"=b.jpg\"=6", nullptr,
       0},  // the first quote-equals ends the name: "b.jpg\"=6" is no code
      {u";\"a.jpg\"=2", nullptr, 0},
      {u";\"a.jpg\"=x", nullptr, 0},
      {u";\"\"=6", nullptr, 0},
      {u"\"a.jpg\"=6", nullptr, 0},    // not a comment
      {u"; \"a.jpg\"=6", nullptr, 0},  // the quote must follow ";"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    const auto pair = TryParseRotationLine(c.line);
    if (c.name == nullptr) {
      EXPECT_FALSE(pair.has_value());
      continue;
    }
    if (c.code == 0) {
      EXPECT_FALSE(pair.has_value());
      continue;
    }
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->first, c.name);
    EXPECT_EQ(pair->second, c.code);
  }
}

class MappedSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the test so tests never share files, and it is emptied first in
    // case an earlier run left it behind. Each picture holds its own name as text, so reading it
    // tells which file was opened.
    m_root = fs::temp_directory_path() /
             ("orv_mapped_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) std::ofstream(m_root / name) << name;
    m_source = MakeRef<TMappedFileSource>(m_root.string());
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string Read(std::u16string_view name) {
    TObjectPtr<TStream> stream = m_source->Open(name);
    if (!stream) return "<none>";
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    stream->ReadExact(bytes.data(), bytes.size());
    return bytes;
  }

  fs::path m_root;
  TRef<TMappedFileSource> m_source;
};

// The file map is followed through chains; the first value of a key wins; a cycle, of any length,
// ends as "not found" instead of recursing forever.
TEST_F(MappedSource, FileMapChainsFirstValueAndCycles) {
  // x.jpg maps to y.jpg by its first line, and its later line to c.jpg is ignored. Y.JPG matches
  // y.jpg regardless of case and leads on to b.jpg, so opening x.jpg yields the content "b.jpg".
  const std::vector<TWideString> lines = {
      u";\"x.jpg\"=\"y.jpg\"",  u";\"Y.JPG\"=\"b.jpg\"", u";x.jpg=c.jpg",  // x -> y -> b
      u";self.jpg=self.jpg",    u";p.jpg=q.jpg",         u";q.jpg=p.jpg",  // cycles
      u";gone.jpg=missing.jpg",
  };
  m_source->LoadFileMap(lines);
  struct Case {
    const char16_t* name;
    const char* content;
  };
  const Case cases[] = {
      {u"a.jpg", "a.jpg"},     {u"x.jpg", "b.jpg"},  {u"X.JPG", "b.jpg"},
      {u"self.jpg", "<none>"}, {u"p.jpg", "<none>"}, {u"gone.jpg", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(Read(c.name), c.content);
  }
}

TEST_F(MappedSource, RotationLookupTurnsAndExchangesSizes) {
  EXPECT_FALSE(m_source->OrientationHook());
  // b.jpg appears twice and the later code 8 replaces 3, the opposite of the file map's rule. Code
  // 2 is rejected by the parser, so d.jpg gets no turn.
  const std::vector<TWideString> lines = {u";\"a.jpg\"=6", u";\"b.jpg\"=3", u";\"b.jpg\"=8",
                                          u";\"c.jpg\"=1", u";\"d.jpg\"=2"};
  m_source->LoadRotationMap(lines);
  ASSERT_TRUE(m_source->OrientationHook());
  struct Case {
    const char16_t* name;
    TPictureTurn turn;
    bool exchanged;
  };
  // Codes 6 and 8 exchange the sizes, so a 4 by 3 picture is reported as 3 by 4. Code 1 and
  // unmapped names leave the size alone.
  const Case cases[] = {
      {u"A.JPG", TPictureTurn::QuarterTurn6, true},
      {u"b.jpg", TPictureTurn::QuarterTurn8, true},  // a later line replaces the code
      {u"c.jpg", TPictureTurn::None, false},
      {u"d.jpg", TPictureTurn::None, false},
      {u"e.jpg", TPictureTurn::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    int32_t width = 4, height = 3;
    EXPECT_EQ(m_source->OrientationHook()(c.name, width, height), c.turn);
    EXPECT_EQ(width, c.exchanged ? 3 : 4);
    EXPECT_EQ(height, c.exchanged ? 4 : 3);
  }
}

TEST_F(MappedSource, RotationMapWithoutValidLinesSetsNoHook) {
  const std::vector<TWideString> lines = {u";\"a.jpg\"=2", u"plain"};
  m_source->LoadRotationMap(lines);
  EXPECT_FALSE(m_source->OrientationHook());
}

// On disk, pictures are shared by exact path: names that differ in case are different files.
TEST_F(MappedSource, DiskImageKeysFollowTheFile) {
  std::ofstream(m_root / "A.jpg") << "upper";
  EXPECT_NE(m_source->ImageKey(u"a.jpg"), m_source->ImageKey(u"A.jpg"));
  // "./a.jpg" shares the key of "a.jpg", so keys follow the resolved path rather than the
  // spelling.
  EXPECT_EQ(m_source->ImageKey(u"a.jpg"), m_source->ImageKey(u"./a.jpg"));
}

}  // namespace
}  // namespace orv
