#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/List.h"
#include "foundation/Text.h"

namespace orv {

class THashList;
class THashItem;

// The shift-and-fold hash of a text key, over its UTF-16 code units: h = h*16 + (unit & 255), and
// whenever h reaches 2^28 the bits above bit 27 are folded back in, so h always stays below 2^28.
// Shared by the hash lists, the configuration document and the command-line store.
uint32_t HashText(std::u16string_view key);

// One key of a hash list and the values stored under it (the TList part; the key item does not
// own them unless the list is cleared with its free flag). Owned by its bucket.
class TKeyItem : public TList {
 public:
  ORV_CLASS_NAME(TKeyItem)

  TKeyItem(THashItem& bucket, TWideString key) : m_bucket(&bucket), m_key(std::move(key)) {}

  const TWideString& Key() const { return m_key; }
  THashItem& Bucket() const { return *m_bucket; }
  TKeyItem* Previous() const { return m_previous; }
  TKeyItem* Next() const { return m_next; }

 private:
  friend class THashItem;

  THashItem* m_bucket;
  TKeyItem* m_previous = nullptr;
  TKeyItem* m_next = nullptr;
  TWideString m_key;
};

// One bucket of a hash list: a chain of key items in the order they were added. Owns them.
class THashItem : public TCommonObject {
 public:
  ORV_CLASS_NAME(THashItem)

  explicit THashItem(THashList& list) : m_list(&list) {}
  ~THashItem() override;

  THashList& List() const { return *m_list; }
  TKeyItem* FirstItem() const { return m_first; }
  TKeyItem* LastItem() const { return m_last; }

  // Links an item at the end of the chain and takes it over.
  void Append(std::unique_ptr<TKeyItem> item);
  // Unlinks an item of this chain and hands it back.
  std::unique_ptr<TKeyItem> Unlink(TKeyItem& item);
  // The first item whose key equals `key` exactly, or null.
  TKeyItem* FindInChain(std::u16string_view key) const;

 private:
  THashList* m_list;
  TKeyItem* m_first = nullptr;
  TKeyItem* m_last = nullptr;
};

// Finds key items by text key in a fixed number of buckets. Lookups remember their last key and
// answer (also a miss) in a one-entry cache, so the cached lookups write to the list: a list
// shared by several threads without a lock is read through FindShared/ExistsShared only, which
// touch neither the cache nor the buckets. Everything else needs one thread at a time.
class THashList : public TCommonObject {
 public:
  ORV_CLASS_NAME(THashList)

  // bucketCount < 1 is taken as 1.
  explicit THashList(int32_t bucketCount);
  // Frees the buckets and their items (not the values: see Clear). ItemRemoved is not called from
  // here; a subclass whose items need it calls Clear in its own destructor.
  ~THashList() override;

  int32_t BucketCount() const { return static_cast<int32_t>(m_buckets.size()); }

  virtual uint32_t Hash(std::u16string_view key) const { return HashText(key); }
  // The bucket of a hash (hash modulo the bucket count), created when first needed.
  virtual THashItem& Bucket(uint32_t hash);
  // Makes the item for a new key; subclasses return their own item classes.
  virtual std::unique_ptr<TKeyItem> NewItem(THashItem& bucket, const TWideString& key);
  // Called before an item is unlinked and freed.
  virtual void ItemRemoved(TKeyItem& item);
  virtual bool Exists(std::u16string_view key);
  virtual TKeyItem& FindOrAdd(std::u16string_view key);
  virtual TKeyItem& FindOrAdd(std::u16string_view key, bool& added);
  // The item of `key`, or null.
  virtual TKeyItem* Find(std::u16string_view key);

  // Lookups that write nothing: safe on several threads at once while nobody changes the list.
  TKeyItem* FindShared(std::u16string_view key) const;
  bool ExistsShared(std::u16string_view key) const { return FindShared(key) != nullptr; }

  // Frees the item of `key`; whether there was one.
  bool Remove(std::u16string_view key);
  // Frees every item; with `freeContents` also the values each item holds (as TList::FreeAll).
  void Clear(bool freeContents);

  // Calls `visit` for every item, bucket by bucket, each chain in order.
  template <class F>
  void ForEach(F&& visit) const {
    for (const auto& bucket : m_buckets) {
      if (!bucket) continue;
      for (TKeyItem* item = bucket->FirstItem(); item != nullptr; item = item->Next()) visit(*item);
    }
  }

 private:
  friend class THashItem;

  // The cached lookup: the answer for `key`, from the cache or from the chain.
  TKeyItem* Lookup(std::u16string_view key);
  // Called by a bucket whose item goes away.
  void ForgetItem(const TKeyItem& item);

  std::vector<std::unique_ptr<THashItem>> m_buckets;

  // One-entry cache of the last lookup: its key, bucket and answer (null for a miss). Valid
  // while m_cacheBucket is set.
  TWideString m_cacheKey;
  THashItem* m_cacheBucket = nullptr;
  TKeyItem* m_cacheItem = nullptr;
};

}  // namespace orv
