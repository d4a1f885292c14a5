#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include "foundation/StringStream.h"

namespace orv {
namespace {

TEST(StringList, EditsKeepTextsAndObjectsTogether) {
  TCommonObject a, b;
  TStringList list;
  EXPECT_EQ(list.Add(u"one", &a), 0);
  EXPECT_EQ(list.Add(u"three"), 1);
  EXPECT_TRUE(list.Insert(1, u"two", &b));
  EXPECT_FALSE(list.Insert(4, u"four"));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(1), u"two");
  EXPECT_EQ(list.GetObject(1), &b);
  EXPECT_EQ(list.IndexOf(u"three"), 2);
  EXPECT_EQ(list.IndexOf(u"Three"), -1);
  EXPECT_EQ(list.IndexOfObject(&a), 0);
  list.Set(2, u"3");
  list.Delete(0);
  EXPECT_EQ(list.Get(0), u"two");
  EXPECT_EQ(list.Get(1), u"3");
  EXPECT_EQ(list.Get(5), u"");
  EXPECT_EQ(list.GetObject(-1), nullptr);
}

// Sorting compares code units exactly (upper case before lower case) and moves the objects
// with their texts; FindText bisects the sorted list.
TEST(StringList, SortAndFind) {
  TCommonObject objects[4];
  TStringList list;
  list.Add(u"beta", &objects[0]);
  list.Add(u"Alpha", &objects[1]);
  list.Add(u"alpha", &objects[2]);
  list.Add(u"\u00e9t\u00e9", &objects[3]);
  list.Sort();
  EXPECT_EQ(list.Get(0), u"Alpha");
  EXPECT_EQ(list.Get(1), u"alpha");
  EXPECT_EQ(list.Get(2), u"beta");
  EXPECT_EQ(list.GetObject(2), &objects[0]);
  EXPECT_EQ(list.GetObject(3), &objects[3]);
  EXPECT_TRUE(list.FindText(u"beta").found);
  EXPECT_EQ(list.FindText(u"beta").index, 2);
  EXPECT_FALSE(list.FindText(u"b").found);
  EXPECT_EQ(list.FindText(u"b").index, 2);
}

// The string stream behaves like the memory stream over its string: clamped positions,
// overwriting and extending writes, shrinking pulls the position back.
TEST(StringStream, ReadsAndWritesItsString) {
  TStringStream stream("hello");
  stream.SetPosition(3);
  stream.WriteAnsi("p me");
  EXPECT_EQ(stream.DataString(), "help me");
  stream.SetPosition(-4);
  EXPECT_EQ(stream.GetPosition(), 0);
  stream.SetPosition(100);
  EXPECT_EQ(stream.GetPosition(), 7);
  stream.SetSize(4);
  EXPECT_EQ(stream.GetPosition(), 4);
  stream.SetPosition(1);
  char out[8] = {};
  EXPECT_EQ(stream.Read(out, sizeof out), 3u);
  EXPECT_STREQ(out, "elp");
  EXPECT_THROW(stream.ReadByte(), EStreamReadError);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
}

}  // namespace
}  // namespace orv
