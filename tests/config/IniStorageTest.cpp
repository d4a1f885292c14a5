#include "config/IniStorage.h"

#include <gtest/gtest.h>

#include "config/IniTestUtil.h"

namespace orv {
namespace {

using test::Load;
using test::Save;

constexpr const char* kBom = "\xEF\xBB\xBF";

// Typed readers on one section: each row is a value text, the reader and its result; malformed
// texts fall back to the default.
TEST(IniStorage, TypedReaders) {
  auto loaded = Load(
      "[v]\n"
      "int=42\nhex=$FFFFFFFF\nbigint=2147483648\nspaced=  7\nbadint=7x\n"
      "flag1=1\nflag0=0\nflagsp= 1\nflagneg=-2\n"
      "real=-2.5e1\nbadreal=1,5\n"
      "pair=18,-67\npairsp=1 ,2\npair3=1,2,3\n"
      "quad=1,2.5,-3,4e1\n"
      "rgb=255,128,0\nrgbclamp=300,-5,7\nrgbshort=1,2\n"
      "rgba=255,255,255,255\nrgba3=0,0,0\nrgbaorder=1,2,3,4\n"
      "choice=Left\nempty=\n");
  const TIniSection& v = *loaded->document->FindSection(u"v");

  EXPECT_EQ(v.ReadInt(u"int", 0), 42);
  EXPECT_EQ(v.ReadInt(u"hex", 0), -1);
  EXPECT_EQ(v.ReadInt(u"bigint", 5), 5);
  EXPECT_EQ(v.ReadInt(u"spaced", 0), 7);
  EXPECT_EQ(v.ReadInt(u"badint", 5), 5);
  EXPECT_EQ(v.ReadInt(u"missing", 5), 5);
  EXPECT_EQ(v.ReadInt(u"empty", 5), 5);

  EXPECT_TRUE(v.ReadFlag(u"flag1", false));
  EXPECT_FALSE(v.ReadFlag(u"flag0", true));
  EXPECT_TRUE(v.ReadFlag(u"flagsp", false));  // blanks after "=" are not part of the value
  EXPECT_TRUE(v.ReadFlag(u"flagneg", false));
  EXPECT_FALSE(v.ReadFlag(u"empty", false));

  EXPECT_EQ(v.ReadReal(u"real", 0), -25.0);
  EXPECT_EQ(v.ReadReal(u"badreal", 9), 9.0);

  EXPECT_EQ(v.ReadIntPair(u"pair", {0, 0}), (TIntPair{18, -67}));
  EXPECT_EQ(v.ReadIntPair(u"pairsp", {9, 9}), (TIntPair{9, 9}));
  EXPECT_EQ(v.ReadIntPair(u"pair3", {9, 9}), (TIntPair{9, 9}));
  EXPECT_EQ(v.ReadRealPair(u"pair", {0, 0}), (TRealPair{18.0f, -67.0f}));
  EXPECT_EQ(v.ReadRealQuad(u"quad", {}), (TRealQuad{1.0f, 2.5f, -3.0f, 40.0f}));
  EXPECT_EQ(v.ReadRealQuad(u"pair", {1, 1, 1, 1}), (TRealQuad{1, 1, 1, 1}));

  EXPECT_EQ(v.ReadRGB(u"rgb", 1), 0xFF8000u);
  EXPECT_EQ(v.ReadRGB(u"rgbclamp", 1), 0xFF0007u);
  EXPECT_EQ(v.ReadRGB(u"rgbshort", 1), 1u);
  EXPECT_EQ(v.ReadRGBA(u"rgba", 1), 0xFFFFFFFFu);
  EXPECT_EQ(v.ReadRGBA(u"rgba3", 1), 1u);
  EXPECT_EQ(v.ReadRGBA(u"rgbaorder", 1), 0x04010203u);

  const std::u16string_view choices[] = {u"left", u"Left", u"right"};
  EXPECT_EQ(v.ReadChoice(u"choice", choices, -1), 1);
  const std::u16string_view upper[] = {u"RIGHT", u"LEFT"};
  EXPECT_EQ(v.ReadChoice(u"choice", upper, -1), -1);
  EXPECT_EQ(v.ReadChoiceNoCase(u"choice", upper, -1), 1);
}

// List readers count every item, store what fits and point at the first bad item.
TEST(IniStorage, ListReaders) {
  auto loaded = Load("[l]\nints=1, 2,$10,4\nbad=1,2,x,4\ntexts= a, b ,c,\nreals=0.5,-1\nempty=\n");
  const TIniSection& l = *loaded->document->FindSection(u"l");
  int32_t ints[2] = {};
  EXPECT_EQ(l.ReadIntList(u"ints", ints), 4);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], 2);
  EXPECT_EQ(l.ReadIntList(u"bad", ints), ~2);
  EXPECT_EQ(l.ReadIntList(u"empty", ints), ~0);
  EXPECT_EQ(l.ReadIntList(u"missing", ints), 0);
  double reals[3] = {};
  EXPECT_EQ(l.ReadRealList(u"reals", reals), 2);
  EXPECT_EQ(reals[1], -1.0);
  TWideString texts[5];
  EXPECT_EQ(l.ReadTextList(u"texts", texts), 4);
  EXPECT_EQ(texts[0], u"a");
  EXPECT_EQ(texts[1], u"b ");
  EXPECT_EQ(texts[3], u"");
}

// Document-level readers and writers; writes create what is missing.
TEST(IniStorage, DocumentReadersAndWriters) {
  auto loaded = Load("[Main]\nopt_loop=0\nspeed=1.25\n");
  TIniFile& doc = *loaded->document;
  EXPECT_FALSE(doc.ReadBool(u"main", u"OPT_LOOP", true));
  EXPECT_TRUE(doc.ReadBool(u"main", u"missing", true));
  EXPECT_TRUE(doc.ReadBool(u"nosection", u"x", true));
  EXPECT_EQ(doc.ReadFloat(u"main", u"speed", 0), 1.25);
  EXPECT_TRUE(doc.SectionExists(u"MAIN"));
  EXPECT_FALSE(doc.SectionExists(u"mai"));
  doc.WriteInteger(u"main", u"opt_loop", -12);
  doc.WriteString(u"New", u"k", u"v");
  EXPECT_EQ(Save(doc),
            std::string(kBom) + "[Main]\r\nopt_loop=-12\r\nspeed=1.25\r\n\r\n[New]\r\nk=v\r\n");
}

// A UTF-8 text with CR LF everywhere and no malformed line saves byte for byte.
TEST(IniStorage, RoundTripIsByteIdentical) {
  const std::string text =
      std::string(kBom) +
      "; project\r\ntop=1\r\n\r\n[Main]\r\n  Title =  Caf\xC3\xA9 \xF0\x9F\x98\x80  \r\n"
      "=odd\r\n[not a section\r\n[Slide1] trailing\r\n\tobject My Pic: Picture\r\n"
      "\t  File=a.jpg\r\n\t  object inner:Box\r\n\t  END\r\n\tend\r\n;last\r\n";
  auto loaded = Load(text);
  EXPECT_TRUE(loaded->reports.empty());
  EXPECT_EQ(Save(*loaded->document), text);
}

// Other line ends become CR LF; lines of blanks become empty lines; dropped lines are lost.
TEST(IniStorage, SaveNormalisesLineEnds) {
  auto loaded = Load("[a]\nk=1\r  \n\rbad\n\r[b]");
  EXPECT_EQ(Save(*loaded->document), std::string(kBom) + "[a]\r\nk=1\r\n\r\n[b]\r\n");
}

// Editing changes only the lines it touches.
TEST(IniStorage, EditingKeepsUntouchedLines) {
  auto loaded = Load(
      "[Main]\r\n  Key =  old value\r\nother=1\r\n; trailing comment\r\n\r\n"
      "[Slide]\r\n  object Pic: Picture\r\n    File=a\r\n    object In: Box\r\n    end\r\n  ; "
      "note\r\n  end\r\n"
      "[Empty]\r\n; about it\r\n\r\n"
      "[Objects]\r\nobject o:c\r\nend\r\n\r\n");
  TIniFile& doc = *loaded->document;
  doc.FindSection(u"main")->FindIdent(u"key")->SetValue(u"new");
  doc.FindSection(u"main")->FindOrAddIdent(u"added").SetValue(u"1");
  TIniObject& pic = *doc.FindSection(u"slide")->FirstObject();
  pic.WriteString(u"Size", u"2");
  pic.FirstObject()->WriteString(u"k", u"3");
  doc.WriteString(u"empty", u"e", u"4");
  doc.WriteString(u"objects", u"f", u"5");
  EXPECT_EQ(
      Save(doc),
      std::string(kBom) +
          "[Main]\r\n  Key =  new\r\nother=1\r\nadded=1\r\n; trailing comment\r\n\r\n"
          "[Slide]\r\n  object Pic: Picture\r\n    File=a\r\n    Size=2\r\n    object In: Box\r\n"
          "      k=3\r\n    end\r\n  ; note\r\n  end\r\n"
          "[Empty]\r\ne=4\r\n; about it\r\n\r\n"
          "[Objects]\r\nobject o:c\r\nend\r\nf=5\r\n\r\n");
  // The added keys are found like parsed ones.
  EXPECT_EQ(pic.ReadInt(u"SIZE", 0), 2);
  EXPECT_EQ(doc.ReadInteger(u"objects", u"f", 0), 5);
}

// Keys of the document itself go before the first section, so they load back as document keys.
TEST(IniStorage, DocumentKeysStayBeforeSections) {
  auto loaded = Load("; header\r\n\r\n[s]\r\nk=1\r\n");
  TIniFile& doc = *loaded->document;
  doc.FindOrAddIdent(u"top").SetValue(u"1");
  doc.FindOrAddIdent(u"next").SetValue(u"2");
  const std::string saved = Save(doc);
  EXPECT_EQ(saved, std::string(kBom) + "top=1\r\nnext=2\r\n; header\r\n\r\n[s]\r\nk=1\r\n");
  auto reloaded = Load(saved);
  EXPECT_EQ(reloaded->document->FindIdent(u"next")->Value(), u"2");
  EXPECT_EQ(reloaded->document->FindSection(u"s")->FindIdent(u"top"), nullptr);
}

// Renaming moves a section to its new name; objects rename their name and class in place.
TEST(IniStorage, Rename) {
  auto loaded = Load("[Old]\r\nk=1\r\nobject A : Picture\r\nend\r\nobject Box\r\nend\r\n");
  TIniFile& doc = *loaded->document;
  TIniSection& section = *doc.FindSection(u"old");
  section.Rename(u"Renamed");
  EXPECT_EQ(doc.FindSection(u"old"), nullptr);
  EXPECT_EQ(doc.FindSection(u"RENAMED"), &section);
  TIniObject& a = *section.FirstObject();
  a.Rename(u"Longer name");
  a.SetObjectClass(u"Text");
  TIniObject& box = *section.NextObject(a);
  box.Rename(u"b");
  EXPECT_EQ(a.Name(), u"Longer name");
  EXPECT_EQ(a.ObjectClass(), u"Text");
  EXPECT_EQ(box.Name(), u"b");
  EXPECT_EQ(box.ObjectClass(), u"Box");
  EXPECT_EQ(Save(doc),
            std::string(kBom) +
                "[Renamed]\r\nk=1\r\nobject Longer name : Text\r\nend\r\nobject b: Box\r\nend\r\n");
}

// Destroying a section takes the sections of the same name with it; other items just go.
TEST(IniStorage, Destroy) {
  auto loaded = Load("[a]\nk=1\n[b]\n[A]\nk=2\nj=3\n");
  TIniFile& doc = *loaded->document;
  doc.FindSection(u"a")->FindIdent(u"j")->Destroy();
  EXPECT_EQ(doc.ReadString(u"a", u"j", u"gone"), u"gone");
  doc.FindSection(u"a")->Destroy();
  EXPECT_FALSE(doc.SectionExists(u"a"));
  EXPECT_EQ(Save(doc), std::string(kBom) + "[b]\r\n");
  doc.FindOrAddSection(u"c");
  EXPECT_EQ(Save(doc), std::string(kBom) + "[b]\r\n\r\n[c]\r\n");
}

// A clone is independent of its source, and finds its keys and "end" line like the original.
TEST(IniStorage, CloneInto) {
  auto loaded = Load("[s]\nobject p:Picture\n  k=1\nend\n[t]\n");
  TIniFile& doc = *loaded->document;
  TIniSection& t = *doc.FindSection(u"t");
  doc.FindSection(u"s")->FirstObject()->CloneInto(t);
  doc.FindSection(u"s")->FirstObject()->WriteString(u"k", u"2");
  TIniObject& copy = *t.FirstObject();
  EXPECT_EQ(copy.ReadInt(u"k", 0), 1);
  copy.WriteString(u"n", u"x");
  EXPECT_EQ(Save(doc), std::string(kBom) +
                           "[s]\r\nobject p:Picture\r\n  k=2\r\nend\r\n[t]\r\nobject p:Picture\r\n "
                           " k=1\r\n  n=x\r\nend\r\n");
}

// A stream that refuses the bytes makes saving report failure.
TEST(IniStorage, SaveFailureIsReported) {
  auto loaded = Load("[a]\nk=1\n");
  test::TFullStream full;
  EXPECT_FALSE(loaded->document->SaveToStream(full));
}

}  // namespace
}  // namespace orv
