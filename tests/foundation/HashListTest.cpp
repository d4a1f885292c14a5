#include "foundation/HashList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// The shift-and-fold hash: four bits per unit, only the low byte of each unit counts, and bits
// above bit 27 fold back so the value stays below 2^28.
TEST(HashList, HashOfKnownKeys) {
  struct Case {
    const char16_t* key;
    uint32_t hash;
  };
  const Case cases[] = {
      {u"", 0},
      {u"a", 97},
      {u"ab", 1650},
      {u"\u0161", 0x61},  // only the low byte of a unit counts
      {u"abcdefg", 0x789ABA7},
      // 0x789ABA7*16 + 0x68 passes 2^28: (0x789ABAD8 ^ (7*16)) & (2^28 - 1)
      {u"abcdefgh", 0x89ABAA8},
      {u"\x0F\x0F\x0F\x0F\x0F\x0F\x0F", 0xFFFFFFF},
      // From 0xFFFFFFF the step reaches 2^32 + 0xEF: the bits above 2^32 take part in the fold
      // instead of being lost.
      {u"\x0F\x0F\x0F\x0F\x0F\x0F\x0F\xFF", 0x1EF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::char_traits<char16_t>::length(c.key));
    EXPECT_EQ(HashText(c.key), c.hash);
  }
  // The folded hash never reaches 2^28, whatever the key.
  std::u16string longKey;
  for (int i = 0; i < 500; ++i) {
    longKey += static_cast<char16_t>(0xFF - (i % 7));
    ASSERT_LT(HashText(longKey), 1u << 28);
  }
}

TEST(HashList, FindOrAddFindsTheSameItemAgain) {
  THashList list(7);
  bool added = false;
  TKeyItem& a = list.FindOrAdd(u"alpha", added);
  EXPECT_TRUE(added);
  TKeyItem& b = list.FindOrAdd(u"beta", added);
  EXPECT_TRUE(added);
  EXPECT_EQ(&list.FindOrAdd(u"alpha", added), &a);
  EXPECT_FALSE(added);
  EXPECT_EQ(list.Find(u"beta"), &b);
  EXPECT_EQ(list.Find(u"Beta"), nullptr);  // keys compare exactly
  EXPECT_EQ(a.Key(), u"alpha");
}

// The cache remembers misses too: a key looked up in vain and then added must be found at once,
// and a removed item must not be answered from the cache.
TEST(HashList, CacheFollowsAddsAndRemoves) {
  THashList list(3);
  EXPECT_FALSE(list.Exists(u"k"));
  TKeyItem& item = list.FindOrAdd(u"k");
  EXPECT_TRUE(list.Exists(u"k"));
  EXPECT_EQ(list.Find(u"k"), &item);
  EXPECT_TRUE(list.Remove(u"k"));
  EXPECT_FALSE(list.Exists(u"k"));
  EXPECT_FALSE(list.Remove(u"k"));
  EXPECT_EQ(list.Find(u"k"), nullptr);
  TKeyItem& again = list.FindOrAdd(u"k");
  EXPECT_EQ(list.Find(u"k"), &again);
}

// Keys in one bucket form a chain in the order they were added; removing from the middle, head
// and tail keeps the others reachable.
TEST(HashList, ChainSurvivesRemovalAnywhere) {
  THashList list(1);
  const std::u16string keys[] = {u"one", u"two", u"three", u"four", u"five"};
  for (const auto& key : keys) list.FindOrAdd(key);
  THashItem& bucket = list.Bucket(0);
  std::vector<std::u16string> order;
  for (TKeyItem* item = bucket.FirstItem(); item != nullptr; item = item->Next()) {
    order.push_back(item->Key());
  }
  EXPECT_EQ(order, std::vector<std::u16string>(std::begin(keys), std::end(keys)));

  for (const char16_t* gone : {u"three", u"one", u"five"}) {
    SCOPED_TRACE(std::char_traits<char16_t>::length(gone));
    EXPECT_TRUE(list.Remove(gone));
    EXPECT_EQ(list.FindShared(gone), nullptr);
  }
  EXPECT_EQ(bucket.FirstItem()->Key(), u"two");
  EXPECT_EQ(bucket.LastItem()->Key(), u"four");
  EXPECT_EQ(bucket.FirstItem()->Next(), bucket.LastItem());
  EXPECT_EQ(bucket.LastItem()->Previous(), bucket.FirstItem());
  EXPECT_NE(list.Find(u"four"), nullptr);
}

// A value that counts its frees, to see what Clear(true) releases.
class TCountedValue : public TCommonObject {
 public:
  explicit TCountedValue(int& frees) : m_frees(frees) {}
  ~TCountedValue() override { ++m_frees; }

 private:
  int& m_frees;
};

// A list that records which items went away.
class TRecordingHashList : public THashList {
 public:
  using THashList::THashList;
  void ItemRemoved(TKeyItem& item) override { removed.push_back(item.Key()); }
  std::vector<std::u16string> removed;
};

TEST(HashList, ClearFreesItemsAndOptionallyTheirValues) {
  int frees = 0;
  TRecordingHashList list(4);
  list.FindOrAdd(u"a").Add(new TCountedValue(frees));
  list.FindOrAdd(u"b").Add(new TCountedValue(frees));
  TCountedValue kept(frees);
  list.FindOrAdd(u"c").Add(&kept);
  list.Remove(u"c");
  EXPECT_EQ(frees, 0);  // removing an item never frees its values
  list.Clear(true);
  EXPECT_EQ(frees, 2);
  EXPECT_EQ(list.removed.size(), 3u);
  EXPECT_FALSE(list.Exists(u"a"));
  EXPECT_FALSE(list.ExistsShared(u"b"));
}

// The shared lookups answer like the cached ones and never create buckets.
TEST(HashList, SharedLookupsWriteNothing) {
  THashList list(16);
  list.FindOrAdd(u"present");
  EXPECT_NE(list.FindShared(u"present"), nullptr);
  EXPECT_EQ(list.FindShared(u"absent"), nullptr);
  int buckets = 0;
  list.ForEach([&](const TKeyItem&) { ++buckets; });
  EXPECT_EQ(buckets, 1);
  EXPECT_EQ(THashList(0).BucketCount(), 1);
}

}  // namespace
}  // namespace orv
