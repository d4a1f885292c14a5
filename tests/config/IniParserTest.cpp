#include "config/IniParser.h"

#include <gtest/gtest.h>

#include "config/IniTestUtil.h"

namespace orv {
namespace {

using test::Dump;
using test::Load;
using test::TReport;

// Every line kind, and the malformed lines that are reported and dropped.
TEST(IniParser, LineKinds) {
  struct Case {
    const char* name;
    std::string text;
    std::string dump;
    std::vector<TReport> reports;
  } cases[] = {
      {"empty and blank lines", "\n \t\n", "IniEmptyLine \nIniEmptyLine \n", {}},
      {"comment", "  ;note\n;", "IniComment   ;note\nIniComment ;\n", {}},
      {"equals first", " =x", "IniTextLine  =x\n", {}},
      {"key before any section", "a=1", "IniIdent a=1\n", {}},
      {"section", "[Main]\nk = v", "IniSection [Main]\n.IniIdent k = v\n", {}},
      {"section with text after the bracket", "[ a b ] tail", "IniSection [ a b ] tail\n", {}},
      {"brackets with blanks only", "[ ]\n[]", "IniTextLine [ ]\nIniTextLine []\n", {}},
      {"no closing bracket", "[abc", "IniTextLine [abc\n", {}},
      {"x alone is malformed", "x", "", {{2, 1, 0}}},
      {"second word before =", "a b = c", "", {{2, 1, 0}}},
      {"key glued to =", "\tkey=v=w", "IniIdent \tkey=v=w\n", {}},
      {"object and end",
       "object Pic: Picture\n  x=1\nEND",
       "IniObject object Pic: Picture\n.IniIdent   x=1\n.IniTextLine END\n",
       {}},
      {"end with no object", "[s]\n  end", "IniSection [s]\n", {{0, 3, 1}}},
      {"object still open",
       "[s]\nobject a:b\nk=1",
       "IniSection [s]\n.IniObject object a:b\n..IniIdent k=1\n",
       {{1, 0, 2}}},
      {"section inside an object leaves it open",
       "object a:b\n[s]\nend",
       "IniObject object a:b\nIniSection [s]\n",
       {{0, 1, 2}, {1, 0, 2}}},
      {"unknown word", "[s]\nobjects a:b\nk=2", "IniSection [s]\n.IniIdent k=2\n", {{2, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = Load("\xEF\xBB\xBF" + c.text);
    EXPECT_TRUE(loaded->result);
    EXPECT_EQ(Dump(*loaded->document), c.dump);
    EXPECT_EQ(loaded->reports, c.reports);
  }
}

// Keys and values are read without the blanks around "=" and after the value; quotes stay.
TEST(IniParser, KeysAndValues) {
  auto loaded = Load("[s]\n  Key1 =  value one \t\nkey2=\nkey3 = \"q\"\nk4\t=\t; not a comment");
  const TIniSection* s = loaded->document->FindSection(u"S");
  ASSERT_NE(s, nullptr);
  struct Case {
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"key1", u"value one"}, {u"KEY2", u""}, {u"key3", u"\"q\""}, {u"k4", u"; not a comment"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.key));
    const TIniIdent* ident = s->FindIdent(c.key);
    ASSERT_NE(ident, nullptr);
    EXPECT_EQ(ident->Value(), c.value);
  }
  EXPECT_EQ(s->FindIdent(u"key1")->Key(), u"Key1");
}

// The later of two equal sections or keys wins; both stay in the document.
TEST(IniParser, DuplicatesLaterWins) {
  auto loaded = Load("[main]\nk=1\nk=2\n[Main]\nk=3\n[other]\n");
  TIniFile& doc = *loaded->document;
  EXPECT_EQ(doc.ReadInteger(u"MAIN", u"k", 0), 3);
  std::vector<TWideString> names;
  doc.ListSections(names);
  EXPECT_EQ(names, (std::vector<TWideString>{u"main", u"Main", u"other"}));
  const TIniSection* first = dynamic_cast<const TIniSection*>(doc.First());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ReadInt(u"k", 0), 2);
}

// Object headers: only the last ":" separates name and class; names may hold blanks.
TEST(IniParser, ObjectHeaders) {
  struct Case {
    const char* header;
    const char16_t* name;
    const char16_t* objectClass;
  } cases[] = {
      {"object Pic: Picture", u"Pic", u"Picture"},
      {"  Object My pic : Picture  ", u"My pic", u"Picture"},
      {"object C:\\x:y: TextObj", u"C:\\x:y", u"TextObj"},
      {"object Picture", u"", u"Picture"},
      {"object :Box", u"", u"Box"},
      {"OBJECT", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    auto loaded = Load(std::string("[s]\n") + c.header + "\nend\n");
    const TIniObject* object = loaded->document->FindSection(u"s")->FirstObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name(), c.name);
    EXPECT_EQ(object->ObjectClass(), c.objectClass);
    EXPECT_TRUE(loaded->reports.empty());
  }
}

// Keys are looked up among direct children only; nested objects keep their own keys, and keys
// before the first section belong to the document.
TEST(IniParser, KeysBelongToTheirCollection) {
  auto loaded = Load("top=0\n[s]\nobject a:b\n  k=1\n  object c:d\n    k=2\n  end\nend\nk=3\n");
  const TIniSection* s = loaded->document->FindSection(u"s");
  EXPECT_EQ(s->ReadInt(u"k", -1), 3);
  const TIniObject* a = s->FirstObject();
  EXPECT_EQ(a->ReadInt(u"k", -1), 1);
  EXPECT_EQ(a->FirstObject()->ReadInt(u"k", -1), 2);
  EXPECT_EQ(s->NextObject(*a), nullptr);
  EXPECT_EQ(loaded->document->FindIdent(u"top")->Value(), u"0");
  EXPECT_EQ(loaded->document->ReadString(u"s", u"top", u"none"), u"none");
}

// A hook may stop the parse; a keyword hook adds object keywords.
TEST(IniParser, Hooks) {
  TIniFile doc;
  std::vector<int> codes;
  doc.SetErrorHook([&codes](TIniFile&, int code, size_t, int64_t) {
    codes.push_back(code);
    if (code == 2) throw EIniParseError(7);
  });
  doc.SetKeywordHook([](std::u16string_view word) { return word == u"button"; });
  auto stream = test::StreamOf("[s]\nButton ok: Face\nend\nbad line\nk=1\n");
  EXPECT_FALSE(doc.LoadFromStream(*stream));
  EXPECT_FALSE(doc.LoadResult());
  EXPECT_EQ(codes, std::vector<int>{2});
  const auto* extra = dynamic_cast<const TIniExtraObject*>(doc.FindSection(u"s")->FirstObject());
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->Keyword(), u"button");
  EXPECT_EQ(extra->Name(), u"ok");
  EXPECT_EQ(doc.ReadString(u"s", u"k"), u"");  // parsing stopped before it
}

// Empty input: no bytes at all is a read error; a byte-order mark alone is an empty document.
TEST(IniParser, EmptyTexts) {
  TIniFile doc;
  auto empty = test::StreamOf("");
  EXPECT_THROW(doc.LoadFromStream(*empty), EStreamReadError);
  for (const char* bytes : {"\xEF\xBB\xBF", "\xFF\xFE"}) {
    auto loaded = Load(bytes);
    EXPECT_TRUE(loaded->result);
    EXPECT_EQ(loaded->document->First(), nullptr);
  }
}

// The same document in every encoding reads to the same sections and values.
TEST(IniParser, SameDocumentInEveryEncoding) {
  const TWideString text =
      u"[Main]\r\nTitle=\u00C9t\u00E9 \u20AC\r\n[Slide1]\r\nobject Caption: Text\r\n  "
      u"Text=Gr\u00FC\u00DFe\r\nend\r\n";
  const std::string encodings[] = {
      test::Utf16Bytes(text, false),
      test::Utf16Bytes(text, true),
      "\xEF\xBB\xBF" + WideToUTF8(text),
      // CP1252, made with Python's codec.
      "[Main]\r\nTitle=\xC9t\xE9 \x80\r\n[Slide1]\r\nobject Caption: Text\r\n  Text=Gr\xFC\xDF"
      "e\r\nend\r\n",
  };
  for (const std::string& bytes : encodings) {
    auto loaded = Load(bytes);
    const TIniFile& doc = *loaded->document;
    SCOPED_TRACE(test::BytesOf(*test::StreamOf(bytes)).substr(0, 4));
    EXPECT_EQ(doc.ReadString(u"main", u"title"), u"\u00C9t\u00E9 \u20AC");
    const TIniObject* caption = doc.FindSection(u"slide1")->FirstObject();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->ReadString(u"text"), u"Gr\u00FC\u00DFe");
    EXPECT_TRUE(loaded->reports.empty());
  }
}

// A show authored in a Japanese locale: the ANSI code page is chosen by a setting.
TEST(IniParser, JapaneseAnsiText) {
  SetAnsiCodePage("CP932");
  // "[日本]\r\nタイトル=日本語", made with Python's cp932 codec.
  auto loaded =
      Load("[\x93\xFA\x96\x7B]\r\n\x83\x5E\x83\x43\x83\x67\x83\x8B=\x93\xFA\x96\x7B\x8C\xEA");
  SetAnsiCodePage("CP1252");
  EXPECT_EQ(loaded->document->ReadString(u"\u65E5\u672C", u"\u30BF\u30A4\u30C8\u30EB"),
            u"\u65E5\u672C\u8A9E");
}

// Nesting far deeper than any stack: loading, saving, cloning and destroying stay iterative.
TEST(IniParser, DeepNestingDoesNotOverflow) {
  constexpr int kDepth = 200000;
  std::string text = "[s]\r\n";
  for (int i = 0; i < kDepth; ++i) text += "object o:c\r\n";
  text += "k=1\r\n";
  for (int i = 0; i < kDepth; ++i) text += "end\r\n";
  auto loaded = Load("\xEF\xBB\xBF" + text);
  EXPECT_TRUE(loaded->reports.empty());
  EXPECT_EQ(test::Save(*loaded->document), "\xEF\xBB\xBF" + text);
  TIniFile copy;
  copy.Assign(*loaded->document);
  EXPECT_EQ(test::Save(copy), "\xEF\xBB\xBF" + text);
  loaded->document->FindSection(u"s")->Destroy();
  EXPECT_EQ(loaded->document->First(), nullptr);
}

}  // namespace
}  // namespace orv
