/*
 * Implements a chained hash table keyed by UTF-16 text. THashList owns a fixed vector of buckets,
 * each created on first use. Each bucket is a THashItem owning a doubly linked chain of TKeyItem
 * entries. A single-entry cache remembers the last key looked up, its bucket, and its item or the
 * miss. Each path that takes an item out of a chain calls ForgetItem on the list, so the cache
 * never points to a deleted item.
 */
#include "foundation/HashList.h"

#include "foundation/CommonException.h"

namespace orv {

// Only the low byte of each code unit enters the hash, shifted in four bits per unit, e.g. "AB"
// gives 0x41*16 + 0x42 = 0x452. Once the value reaches 2^28, the bits from 28 up are folded back
// in at bit 4 and the result is cut to 28 bits, e.g. 0x10000005 becomes 0x15.
uint32_t HashText(std::u16string_view key) {
  constexpr uint32_t kFoldBit = 1u << 28;
  // Just below 2^28, h*16 + 255 passes 2^32: the step runs in 64 bits so the fold sees every bit.
  uint64_t h = 0;
  for (char16_t unit : key) {
    h = h * 16 + (unit & 0xFFu);
    if (h >= kFoldBit) h = (h ^ ((h >> 28) * 16)) & (kFoldBit - 1);
  }
  return static_cast<uint32_t>(h);
}

// Frees the chain without calling the list's ItemRemoved hook; each item is dropped from the cache
// before it is deleted.
THashItem::~THashItem() {
  TKeyItem* item = m_first;
  m_first = m_last = nullptr;
  while (item != nullptr) {
    TKeyItem* next = item->m_next;
    m_list->ForgetItem(*item);
    delete item;
    item = next;
  }
}

void THashItem::Append(std::unique_ptr<TKeyItem> item) {
  // The item must already name this bucket, as NewItem arranges; the bucket takes ownership and
  // appends it at the tail.
  OrvAssert(item != nullptr && &item->Bucket() == this, "THashItem.Append: item of another bucket");
  TKeyItem* raw = item.release();
  raw->m_previous = m_last;
  raw->m_next = nullptr;
  if (m_last != nullptr) {
    m_last->m_next = raw;
  } else {
    m_first = raw;
  }
  m_last = raw;
}

std::unique_ptr<TKeyItem> THashItem::Unlink(TKeyItem& item) {
  OrvAssert(&item.Bucket() == this, "THashItem.Unlink: item of another bucket");
  // Both neighbours are checked before relinking, so a chain whose links disagree is reported
  // instead of being altered.
  OrvAssert(item.m_previous != nullptr ? item.m_previous->m_next == &item : m_first == &item,
            "THashItem.Unlink: broken link before the item");
  OrvAssert(item.m_next != nullptr ? item.m_next->m_previous == &item : m_last == &item,
            "THashItem.Unlink: broken link after the item");
  if (item.m_previous != nullptr) {
    item.m_previous->m_next = item.m_next;
  } else {
    m_first = item.m_next;
  }
  if (item.m_next != nullptr) {
    item.m_next->m_previous = item.m_previous;
  } else {
    m_last = item.m_previous;
  }
  item.m_previous = item.m_next = nullptr;
  m_list->ForgetItem(item);
  // Ownership returns to the caller; discarding the result deletes the item.
  return std::unique_ptr<TKeyItem>(&item);
}

TKeyItem* THashItem::FindInChain(std::u16string_view key) const {
  for (TKeyItem* item = m_first; item != nullptr; item = item->m_next) {
    if (item->Key() == key) return item;
  }
  return nullptr;
}

// A count below 1 gives one bucket, so the modulo in Bucket never divides by zero.
THashList::THashList(int32_t bucketCount)
    : m_buckets(static_cast<size_t>(bucketCount < 1 ? 1 : bucketCount)) {}

THashList::~THashList() {
  // The cache is cleared before the buckets go, so the ForgetItem calls made by the bucket
  // destructors find nothing to drop.
  m_cacheBucket = nullptr;
  m_cacheItem = nullptr;
  m_buckets.clear();
}

THashItem& THashList::Bucket(uint32_t hash) {
  // The hash modulo the bucket count picks the slot, e.g. hash 0x452 (1106) with 7 buckets lands
  // in slot 0.
  std::unique_ptr<THashItem>& bucket = m_buckets[hash % m_buckets.size()];
  if (!bucket) bucket = std::make_unique<THashItem>(*this);
  return *bucket;
}

std::unique_ptr<TKeyItem> THashList::NewItem(THashItem& bucket, const TWideString& key) {
  return std::make_unique<TKeyItem>(bucket, key);
}

void THashList::ItemRemoved(TKeyItem&) {}

TKeyItem* THashList::Lookup(std::u16string_view key) {
  // A repeat of the last key is answered from the cache, including a cached miss (a null item). A
  // non-null m_cacheBucket marks the cache as valid, and a miss still creates the bucket.
  if (m_cacheBucket != nullptr && m_cacheKey == key) return m_cacheItem;
  m_cacheKey.assign(key);
  m_cacheBucket = &Bucket(Hash(key));
  m_cacheItem = m_cacheBucket->FindInChain(key);
  return m_cacheItem;
}

bool THashList::Exists(std::u16string_view key) {
  return Lookup(key) != nullptr;
}

TKeyItem* THashList::Find(std::u16string_view key) {
  return Lookup(key);
}

TKeyItem& THashList::FindOrAdd(std::u16string_view key) {
  bool added = false;
  return FindOrAdd(key, added);
}

TKeyItem& THashList::FindOrAdd(std::u16string_view key, bool& added) {
  TKeyItem* item = Lookup(key);
  added = item == nullptr;
  if (item == nullptr) {
    // Lookup leaves m_cacheBucket set to this key's bucket on a hit or a miss, so it is the bucket
    // to add to.
    THashItem& bucket = *m_cacheBucket;
    std::unique_ptr<TKeyItem> made = NewItem(bucket, TWideString(key));
    OrvAssert(made != nullptr && &made->Bucket() == &bucket && made->Key() == key,
              "THashList.NewItem: item for another bucket or key");
    item = made.get();
    bucket.Append(std::move(made));
    // The cache held the miss for this key; it must now answer with the new item.
    m_cacheItem = item;
  }
  return *item;
}

// Neither creates a bucket nor touches the cache, so it works on a const list.
TKeyItem* THashList::FindShared(std::u16string_view key) const {
  const std::unique_ptr<THashItem>& bucket = m_buckets[Hash(key) % m_buckets.size()];
  return bucket ? bucket->FindInChain(key) : nullptr;
}

void THashList::ForgetItem(const TKeyItem& item) {
  if (m_cacheItem == &item) {
    m_cacheBucket = nullptr;
    m_cacheItem = nullptr;
  }
}

bool THashList::Remove(std::u16string_view key) {
  TKeyItem* item = Lookup(key);
  if (item == nullptr) return false;
  // The hook runs while the item is still linked and can still be found; the unique_ptr returned
  // by Unlink is discarded, which deletes the item.
  ItemRemoved(*item);
  item->Bucket().Unlink(*item);
  return true;
}

void THashList::Clear(bool freeContents) {
  for (std::unique_ptr<THashItem>& bucket : m_buckets) {
    if (!bucket) continue;
    // Each pass removes the head of the chain, so the loop ends when the bucket is empty; the
    // buckets themselves stay allocated.
    while (TKeyItem* item = bucket->FirstItem()) {
      ItemRemoved(*item);
      std::unique_ptr<TKeyItem> owned = bucket->Unlink(*item);
      // FreeAll runs before owned goes out of scope and deletes the item.
      if (freeContents) owned->FreeAll();
    }
  }
  m_cacheBucket = nullptr;
  m_cacheItem = nullptr;
}

}  // namespace orv
