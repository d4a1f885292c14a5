/*
 * Holds an INI-style document as a tree of line items that keep their raw text, so saving writes
 * lines back unchanged except where edited. Each collection owns its children through an intrusive
 * doubly linked list; Link and Unlink rewire it and call ChildAdded and ChildRemoved, through
 * which TIniIdentList keeps a hash table of key lines and TIniStorage one of sections. Clear
 * bypasses those hooks after dropping both tables. Items store 1-based character positions into
 * their line, and names and keys are matched case-insensitively through lower-cased copies kept
 * with each item.
 */
#include "config/IniStorage.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "config/IniParser.h"
#include "config/IniSaver.h"
#include "config/IniValues.h"
#include "foundation/CaseFold.h"
#include "foundation/CommonException.h"
#include "foundation/HashList.h"

namespace orv {

namespace {

bool IsBlankUnit(TWideChar c) {
  return c == u' ' || c == u'\t';
}

// Lower-cases into a per-thread scratch string: lookups run often and on several threads.
const TWideString& LowerScratch(std::u16string_view text) {
  // The returned reference is overwritten by the next call on the same thread, so callers use it
  // before another lookup.
  thread_local TWideString scratch;
  scratch.assign(text);
  LowerCaseInPlace(scratch);
  return scratch;
}

bool IsEmptyLine(const TCommonIniItem& item) {
  // Exact type match: a type derived from TIniEmptyLine would not count.
  return typeid(item) == typeid(TIniEmptyLine);
}

}  // namespace

// ---- TCommonIniItem

TCommonIniItem::~TCommonIniItem() {
  // Unlinking here keeps the owner's list and tables free of a pointer to a deleted item.
  LeaveOwner();
}

void TCommonIniItem::LeaveOwner() {
  if (m_owner != nullptr) m_owner->Unlink(*this);
}

void TCommonIniItem::SetOwner(TIniCollection* owner) {
  LeaveOwner();
  // A new owner always receives the item as its last child.
  if (owner != nullptr) owner->Link(owner->m_last, *this);
}

void TCommonIniItem::Destroy() {
  // A section in a document goes through DestroySection, which also removes every other section of
  // the same name.
  if (TIniSection* section = AsSection()) {
    if (m_owner != nullptr) {
      if (auto* storage = dynamic_cast<TIniStorage*>(m_owner)) {
        storage->DestroySection(*section);
        return;
      }
    }
  }
  ORV_ASSERT(m_owner != nullptr, "Destroying an item that belongs to no collection");
  // The unique_ptr returned by Remove is a temporary, so this item is deleted at the end of this
  // statement; nothing may follow that uses it.
  m_owner->Remove(*this);  // the returned owner deletes the item
}

void TCommonIniItem::CloneInto(TIniCollection& target) const {
  struct TFrame {
    const TIniCollection* source;
    const TCommonIniItem* next;
    TIniCollection* target;
  };
  // An explicit stack instead of recursion: nesting depth comes from the text.
  std::vector<TFrame> stack;
  // Clones one item as the last child of `into`, and queues a frame pairing a source collection
  // with its copy so its children are cloned into that copy.
  auto cloneOne = [&stack](const TCommonIniItem& item, TIniCollection& into) {
    TCommonIniItem& copy = into.Add(item.CloneSelf());
    if (const auto* sourceObject = dynamic_cast<const TIniObject*>(item.m_owner)) {
      // Keeps the "end" line mark on the copy of an object's end line.
      if (sourceObject->EndLine() == &item) static_cast<TIniObject&>(into).SetEndLine(&copy);
    }
    if (const TIniCollection* collection = item.AsCollection(); collection && collection->First()) {
      stack.push_back({collection, collection->First(), copy.AsCollection()});
    }
  };
  cloneOne(*this, target);
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.next == nullptr) {
      stack.pop_back();
      continue;
    }
    // Everything needed from top is read, and top.next advanced, before cloneOne, whose push_back
    // may reallocate the stack and leave top dangling.
    const TCommonIniItem& item = *top.next;
    TIniCollection& into = *top.target;
    top.next = item.Next();
    cloneOne(item, into);
  }
}

// ---- Lines

std::unique_ptr<TCommonIniItem> TIniEmptyLine::CloneSelf() const {
  return std::make_unique<TIniEmptyLine>();
}

std::unique_ptr<TCommonIniItem> TIniTextLine::CloneSelf() const {
  return std::make_unique<TIniTextLine>(m_line);
}

std::unique_ptr<TCommonIniItem> TIniComment::CloneSelf() const {
  return std::make_unique<TIniComment>(m_line, m_semicolon);
}

TIniIdent::TIniIdent(TWideString line, size_t keyStart, size_t keyLength, size_t valueStart)
    : TIniTextLine(std::move(line)),
      m_keyStart(keyStart),
      m_keyLength(keyLength),
      m_valueStart(valueStart) {
  m_lowerKey = LowerCase(Key());
  m_hash = HashText(m_lowerKey);
}

TIniIdent::~TIniIdent() {
  LeaveOwner();
}

std::u16string_view TIniIdent::Value() const {
  if (m_valueStart > m_line.size()) return {};
  size_t end = m_line.size();
  while (end >= m_valueStart && IsBlankUnit(m_line[end - 1])) --end;
  return std::u16string_view(m_line).substr(m_valueStart - 1, end + 1 - m_valueStart);
}

void TIniIdent::SetValue(std::u16string_view value) {
  m_line.resize(std::min(m_line.size(), m_valueStart - 1));
  m_line.append(value);
}

std::unique_ptr<TCommonIniItem> TIniIdent::CloneSelf() const {
  return std::make_unique<TIniIdent>(m_line, m_keyStart, m_keyLength, m_valueStart);
}

// ---- TIniCollection

TIniCollection::~TIniCollection() {
  Clear();
}

void TIniCollection::Link(TCommonIniItem* after, TCommonIniItem& item) {
  item.m_owner = this;
  item.m_prev = after;
  // A null `after` puts the item at the front, before the old m_first.
  item.m_next = after != nullptr ? after->m_next : m_first;
  if (item.m_next != nullptr) {
    item.m_next->m_prev = &item;
  } else {
    m_last = &item;
  }
  if (after != nullptr) {
    after->m_next = &item;
  } else {
    m_first = &item;
  }
  // The hook runs once the item is fully linked, so it sees the item in place.
  ChildAdded(item);
}

void TIniCollection::Unlink(TCommonIniItem& item) {
  // The hook runs first, while the item is still linked and owned.
  ChildRemoved(item);
  if (item.m_prev != nullptr) {
    item.m_prev->m_next = item.m_next;
  } else {
    m_first = item.m_next;
  }
  if (item.m_next != nullptr) {
    item.m_next->m_prev = item.m_prev;
  } else {
    m_last = item.m_prev;
  }
  // An object must not keep pointing at an end line that has left it.
  if (TIniObject* object = AsObject(); object != nullptr && object->EndLine() == &item) {
    object->SetEndLine(nullptr);
  }
  item.m_owner = nullptr;
  item.m_prev = item.m_next = nullptr;
}

TCommonIniItem& TIniCollection::Add(std::unique_ptr<TCommonIniItem> item) {
  return InsertAfter(m_last, std::move(item));
}

TCommonIniItem& TIniCollection::InsertAfter(TCommonIniItem* after,
                                            std::unique_ptr<TCommonIniItem> item) {
  ORV_ASSERT(after == nullptr || after->m_owner == this,
             "Insert after an item of another collection");
  TCommonIniItem* raw = item.release();
  // Detaches the item from a previous owner, if any; from here on this collection owns it.
  raw->LeaveOwner();
  Link(after, *raw);
  return *raw;
}

std::unique_ptr<TCommonIniItem> TIniCollection::Remove(TCommonIniItem& child) {
  ORV_ASSERT(child.m_owner == this, "Removing an item of another collection");
  Unlink(child);
  // The caller now owns the child, which has no owner or siblings.
  return std::unique_ptr<TCommonIniItem>(&child);
}

void TIniCollection::Clear() {
  // Every descendant is taken out and deleted from an explicit list, so the depth of nesting
  // never reaches the call stack. Whole collections go, so their lookup tables are dropped first
  // instead of being unpicked entry by entry.
  std::vector<TCommonIniItem*> pending;
  auto takeChildren = [&pending](TIniCollection& collection) {
    // Children are detached without Unlink, so no hook runs and the tables would keep stale
    // entries; dropping them first avoids that.
    collection.DropTables();
    for (TCommonIniItem* item = collection.m_first; item != nullptr;) {
      TCommonIniItem* next = item->m_next;
      pending.push_back(item);
      item->m_owner = nullptr;
      item->m_prev = item->m_next = nullptr;
      item = next;
    }
    collection.m_first = collection.m_last = nullptr;
    if (TIniObject* object = collection.AsObject()) object->SetEndLine(nullptr);
  };
  takeChildren(*this);
  while (!pending.empty()) {
    TCommonIniItem* item = pending.back();
    // A collection that still has children stays on the list until they are taken and deleted, so
    // each item is deleted with no owner and no children.
    if (TIniCollection* collection = item->AsCollection(); collection && collection->m_first) {
      takeChildren(*collection);
      continue;
    }
    pending.pop_back();
    delete item;
  }
}

void TIniCollection::Assign(const TIniCollection& source) {
  Clear();
  for (const TCommonIniItem* item = source.First(); item != nullptr; item = item->Next()) {
    // Each top-level child is cloned with its whole subtree.
    item->CloneInto(*this);
  }
}

// ---- TIniIdentList

void TIniIdentList::ChildAdded(TCommonIniItem& item) {
  TIniIdent* ident = item.AsIdent();
  // Only key lines are indexed; the table is allocated on the first one.
  if (ident == nullptr) return;
  if (!m_buckets) {
    m_buckets = std::make_unique<std::array<TIniIdent*, kKeyBuckets>>();
    m_buckets->fill(nullptr);
  }
  // New entries go to the head of the bucket chain, so with duplicate keys FindIdent returns the
  // one linked most recently.
  TIniIdent*& head = (*m_buckets)[ident->m_hash % kKeyBuckets];
  ident->m_nextInBucket = head;
  head = ident;
}

void TIniIdentList::ChildRemoved(TCommonIniItem& item) {
  TIniIdent* ident = item.AsIdent();
  if (ident == nullptr || !m_buckets) return;
  // Walking the link pointers lets the head of a chain be removed without a special case.
  for (TIniIdent** link = &(*m_buckets)[ident->m_hash % kKeyBuckets]; *link != nullptr;
       link = &(*link)->m_nextInBucket) {
    if (*link == ident) {
      *link = ident->m_nextInBucket;
      break;
    }
  }
  ident->m_nextInBucket = nullptr;
}

void TIniIdentList::DropTables() {
  m_buckets.reset();
}

TIniIdent* TIniIdentList::FindIdent(std::u16string_view key) const {
  if (!m_buckets) return nullptr;
  const TWideString& lower = LowerScratch(key);
  for (TIniIdent* ident = (*m_buckets)[HashText(lower) % kKeyBuckets]; ident != nullptr;
       ident = ident->m_nextInBucket) {
    // The full lower-case key is compared because different keys can share a bucket.
    if (ident->m_lowerKey == lower) return ident;
  }
  return nullptr;
}

TCommonIniItem* TIniIdentList::KeyInsertionPoint() const {
  return KeyInsertionPointBefore(nullptr);
}

TCommonIniItem* TIniIdentList::KeyInsertionPointBefore(TCommonIniItem* end) const {
  // New keys go after the last existing key line before `end`, keeping keys together.
  TCommonIniItem* last = end != nullptr ? end->Prev() : Last();
  for (TCommonIniItem* item = last; item != nullptr; item = item->Prev()) {
    if (item->AsIdent() != nullptr) return item;
  }
  // No key line yet: before the collection's trailing empty lines, comments and "end" line.
  const auto* object = dynamic_cast<const TIniObject*>(this);
  TCommonIniItem* item = last;
  // With no key line, it backs over trailing empty lines, comments and the "end" line; a null
  // result makes InsertAfter put the key at the front.
  while (item != nullptr && (IsEmptyLine(*item) || dynamic_cast<TIniComment*>(item) != nullptr ||
                             (object != nullptr && object->EndLine() == item))) {
    item = item->Prev();
  }
  return item;
}

TIniIdent& TIniIdentList::FindOrAddIdent(std::u16string_view key) {
  return FindOrAddIdent(key, KeyIndentation());
}

TIniIdent& TIniIdentList::FindOrAddIdent(std::u16string_view key, size_t indentation) {
  if (TIniIdent* found = FindIdent(key)) return *found;
  // Builds "<spaces>key=" with the value just past '='. Indentation 2 and key "ab" give "  ab=",
  // keyStart 3, keyLength 2, valueStart 6, so Value() is empty until set.
  TWideString line(indentation, u' ');
  line.append(key);
  line += u'=';
  const size_t valueStart = line.size() + 1;
  auto ident =
      std::make_unique<TIniIdent>(std::move(line), indentation + 1, key.size(), valueStart);
  return static_cast<TIniIdent&>(InsertAfter(KeyInsertionPoint(), std::move(ident)));
}

TIniObject* TIniIdentList::FirstObject() const {
  // Only direct children are searched; objects nested deeper are not returned.
  for (TCommonIniItem* item = First(); item != nullptr; item = item->Next()) {
    if (TIniObject* object = item->AsObject()) return object;
  }
  return nullptr;
}

TIniObject* TIniIdentList::NextObject(const TCommonIniItem& after) const {
  for (TCommonIniItem* item = after.Next(); item != nullptr; item = item->Next()) {
    if (TIniObject* object = item->AsObject()) return object;
  }
  return nullptr;
}

// ---- TCommonIniSection

void TCommonIniSection::ReplaceInLine(size_t start, size_t length, std::u16string_view text) {
  // Positions are 1-based, so start 1 is the first character.
  m_line.replace(start - 1, length, text);
}

void TCommonIniSection::Rename(std::u16string_view name) {
  ReplaceInLine(m_nameStart, m_nameLength, name);
  // Later positions in the line are not shifted here; TIniObject::Rename adjusts its class start
  // itself.
  m_nameLength = name.size();
}

TWideString TCommonIniSection::ReadString(std::u16string_view key,
                                          std::u16string_view defaultValue) const {
  const TIniIdent* ident = FindIdent(key);
  return TWideString(ident != nullptr ? ident->Value() : defaultValue);
}

void TCommonIniSection::WriteString(std::u16string_view key, std::u16string_view value) {
  FindOrAddIdent(key).SetValue(value);
}

int32_t TCommonIniSection::ReadInt(std::u16string_view key, int32_t defaultValue) const {
  const TIniIdent* ident = FindIdent(key);
  if (ident == nullptr) return defaultValue;
  // A value that does not parse as an integer yields the default, just like a missing key.
  return ParseIniInteger(ident->Value()).value_or(defaultValue);
}

bool TCommonIniSection::ReadFlag(std::u16string_view key, bool defaultValue) const {
  const TIniIdent* ident = FindIdent(key);
  if (ident == nullptr) return defaultValue;
  const std::optional<int32_t> number = ParseIniFlagNumber(ident->Value());
  return number ? *number != 0 : defaultValue;
}

double TCommonIniSection::ReadReal(std::u16string_view key, double defaultValue) const {
  const TIniIdent* ident = FindIdent(key);
  if (ident == nullptr) return defaultValue;
  return ParseIniReal(ident->Value()).value_or(defaultValue);
}

int TCommonIniSection::ReadChoice(std::u16string_view key,
                                  std::span<const std::u16string_view> choices,
                                  int defaultValue) const {
  const TIniIdent* ident = FindIdent(key);
  if (ident == nullptr) return defaultValue;
  const std::u16string_view value = ident->Value();
  for (size_t i = 0; i < choices.size(); ++i) {
    // Exact, case-sensitive match; the first matching choice's index wins.
    if (choices[i] == value) return static_cast<int>(i);
  }
  return defaultValue;
}

int TCommonIniSection::ReadChoiceNoCase(std::u16string_view key,
                                        std::span<const std::u16string_view> choices,
                                        int defaultValue) const {
  const TIniIdent* ident = FindIdent(key);
  if (ident == nullptr) return defaultValue;
  const TWideString value = LowerCase(ident->Value());
  for (size_t i = 0; i < choices.size(); ++i) {
    if (LowerCase(choices[i]) == value) return static_cast<int>(i);
  }
  return defaultValue;
}

namespace {

// Parses every item of a list value with `parse`, storing up to items.size(). Returns the item
// count, or ~index of the first item that does not parse.
template <class T, class TParse>
int ReadList(const TIniIdent* ident, std::span<T> items, TParse parse) {
  // Returns ~i for the first item that fails: a failing second item gives ~1, which is -2. Items
  // past items.size() are parsed and counted but not stored.
  if (ident == nullptr) return 0;
  const std::vector<std::u16string_view> texts = SplitIniList(ident->Value());
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto value = parse(texts[i]);
    if (!value) return ~static_cast<int>(i);
    if (i < items.size()) items[i] = static_cast<T>(*value);
  }
  return static_cast<int>(texts.size());
}

uint32_t ClampByte(int32_t value) {
  return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

}  // namespace

int TCommonIniSection::ReadTextList(std::u16string_view key, std::span<TWideString> items) const {
  const TIniIdent* ident = FindIdent(key);
  if (ident == nullptr) return 0;
  const std::vector<std::u16string_view> texts = SplitIniList(ident->Value());
  // The count returned can exceed items.size(); only the first items.size() texts are stored.
  for (size_t i = 0; i < texts.size() && i < items.size(); ++i) items[i] = TWideString(texts[i]);
  return static_cast<int>(texts.size());
}

int TCommonIniSection::ReadIntList(std::u16string_view key, std::span<int32_t> items) const {
  return ReadList(FindIdent(key), items, ParseIniInteger);
}

int TCommonIniSection::ReadRealList(std::u16string_view key, std::span<double> items) const {
  return ReadList(FindIdent(key), items, ParseIniReal);
}

TIntPair TCommonIniSection::ReadIntPair(std::u16string_view key, TIntPair defaultValue) const {
  int32_t values[2];
  // Exactly two items are needed; one or three items, or a failed parse, give the default.
  if (ReadList(FindIdent(key), std::span<int32_t>(values), ParseIniInteger) != 2)
    return defaultValue;
  return {values[0], values[1]};
}

TRealPair TCommonIniSection::ReadRealPair(std::u16string_view key, TRealPair defaultValue) const {
  float values[2];
  if (ReadList(FindIdent(key), std::span<float>(values), ParseIniReal) != 2) return defaultValue;
  return {values[0], values[1]};
}

TRealQuad TCommonIniSection::ReadRealQuad(std::u16string_view key, TRealQuad defaultValue) const {
  TRealQuad values;
  if (ReadList(FindIdent(key), std::span<float>(values), ParseIniReal) != 4) return defaultValue;
  return values;
}

uint32_t TCommonIniSection::ReadRGB(std::u16string_view key, uint32_t defaultValue) const {
  int32_t parts[3];
  if (ReadList(FindIdent(key), std::span<int32_t>(parts), ParseIniInteger) != 3)
    return defaultValue;
  // Each part is clamped to 0..255 first: 300, -5, 128 give 0xFF0080.
  return ClampByte(parts[0]) << 16 | ClampByte(parts[1]) << 8 | ClampByte(parts[2]);
}

uint32_t TCommonIniSection::ReadRGBA(std::u16string_view key, uint32_t defaultValue) const {
  int32_t parts[4];
  if (ReadList(FindIdent(key), std::span<int32_t>(parts), ParseIniInteger) != 4)
    return defaultValue;
  // The fourth item goes in the top byte, above the three colour bytes.
  return ClampByte(parts[3]) << 24 | ClampByte(parts[0]) << 16 | ClampByte(parts[1]) << 8 |
         ClampByte(parts[2]);
}

// ---- TIniSection

TIniSection::TIniSection(TWideString line, size_t nameStart, size_t nameLength)
    : TCommonIniSection(std::move(line), nameStart, nameLength) {
  m_lowerName = LowerCase(Name());
  m_hash = HashText(m_lowerName);
}

TIniSection::~TIniSection() {
  LeaveOwner();
}

void TIniSection::Rename(std::u16string_view name) {
  auto* storage = dynamic_cast<TIniStorage*>(Owner());
  // The bucket depends on the old hash, so the section is unregistered before its name changes and
  // registered again after.
  if (storage != nullptr) storage->UnregisterSection(*this);
  TCommonIniSection::Rename(name);
  m_lowerName = LowerCase(Name());
  m_hash = HashText(m_lowerName);
  if (storage != nullptr) storage->RegisterSection(*this);
}

std::unique_ptr<TCommonIniItem> TIniSection::CloneSelf() const {
  return std::make_unique<TIniSection>(m_line, m_nameStart, m_nameLength);
}

// ---- TIniObject

TIniObject::TIniObject(TWideString line, size_t nameStart, size_t nameLength, size_t classStart)
    : TCommonIniSection(std::move(line), nameStart, nameLength), m_classStart(classStart) {
  // Counts leading characters below 33, which covers spaces, tabs and other control characters.
  m_indentation = 0;
  while (m_indentation < m_line.size() && m_line[m_indentation] < 33) ++m_indentation;
}

std::u16string_view TIniObject::ObjectClass() const {
  if (m_classStart > m_line.size()) return {};
  size_t end = m_line.size();
  while (end >= m_classStart && IsBlankUnit(m_line[end - 1])) --end;
  return std::u16string_view(m_line).substr(m_classStart - 1, end + 1 - m_classStart);
}

void TIniObject::SetObjectClass(std::u16string_view className) {
  m_line.resize(std::min(m_line.size(), m_classStart - 1));
  m_line.append(className);
}

void TIniObject::Rename(std::u16string_view name) {
  // "object TB" has no name part: Rename("a") makes it "object a: TB" and moves the class start 3
  // to the right.
  if (m_classStart == m_nameStart && m_nameLength == 0) {
    // "object Class" has no name part yet: the name goes in front of the class with its ":".
    const TWideString inserted = TWideString(name) + u": ";
    ReplaceInLine(m_nameStart, 0, inserted);
    m_nameLength = name.size();
    m_classStart += inserted.size();
    return;
  }
  const size_t oldLength = m_nameLength;
  TCommonIniSection::Rename(name);
  // Only a class after the name shifts, by the change in name length.
  if (m_classStart > m_nameStart) m_classStart = m_classStart - oldLength + name.size();
}

std::unique_ptr<TCommonIniItem> TIniObject::CloneSelf() const {
  return std::make_unique<TIniObject>(m_line, m_nameStart, m_nameLength, m_classStart);
}

std::unique_ptr<TCommonIniItem> TIniExtraObject::CloneSelf() const {
  return std::make_unique<TIniExtraObject>(m_line, m_nameStart, m_nameLength, m_classStart,
                                           m_keyword);
}

// ---- TIniStorage

TIniStorage::~TIniStorage() {
  Clear();
}

bool TIniStorage::LoadFromStream(TStream& stream) {
  // Any earlier content is discarded, and the parser expects an empty document.
  Clear();
  return TIniParser(*this).Parse(stream);
}

bool TIniStorage::SaveToStream(TStream& stream) const {
  try {
    TIniSaver saver(stream);
    saver.SaveChildren(*this);
    saver.Finish();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<TCommonIniItem> TIniStorage::CloneSelf() const {
  OrvAssert(false, "A whole document cannot be cloned");
  return nullptr;
}

void TIniStorage::ChildAdded(TCommonIniItem& item) {
  TIniIdentList::ChildAdded(item);
  // Both tables are kept in step: a section in a document is a direct child, not a key line.
  if (TIniSection* section = item.AsSection()) RegisterSection(*section);
}

void TIniStorage::ChildRemoved(TCommonIniItem& item) {
  TIniIdentList::ChildRemoved(item);
  if (TIniSection* section = item.AsSection()) UnregisterSection(*section);
}

void TIniStorage::DropTables() {
  TIniIdentList::DropTables();
  m_sectionBuckets.reset();
}

TCommonIniItem* TIniStorage::KeyInsertionPoint() const {
  // Keys at document level belong before the first section header, since lines after it belong to
  // that section.
  TCommonIniItem* firstSection = First();
  while (firstSection != nullptr && firstSection->AsSection() == nullptr)
    firstSection = firstSection->Next();
  return KeyInsertionPointBefore(firstSection);
}

void TIniStorage::RegisterSection(TIniSection& section) {
  if (!m_sectionBuckets) {
    m_sectionBuckets = std::make_unique<std::array<TIniSection*, kSectionBuckets>>();
    m_sectionBuckets->fill(nullptr);
  }
  TIniSection*& head = (*m_sectionBuckets)[section.m_hash % kSectionBuckets];
  section.m_nextInBucket = head;
  head = &section;
}

void TIniStorage::UnregisterSection(TIniSection& section) {
  if (!m_sectionBuckets) return;
  for (TIniSection** link = &(*m_sectionBuckets)[section.m_hash % kSectionBuckets];
       *link != nullptr; link = &(*link)->m_nextInBucket) {
    if (*link == &section) {
      *link = section.m_nextInBucket;
      break;
    }
  }
  section.m_nextInBucket = nullptr;
}

TIniSection* TIniStorage::FindSection(std::u16string_view name) const {
  if (!m_sectionBuckets) return nullptr;
  const TWideString& lower = LowerScratch(name);
  for (TIniSection* section = (*m_sectionBuckets)[HashText(lower) % kSectionBuckets];
       section != nullptr; section = section->m_nextInBucket) {
    if (section->m_lowerName == lower) return section;
  }
  return nullptr;
}

TIniSection& TIniStorage::FindOrAddSection(std::u16string_view name) {
  if (TIniSection* found = FindSection(name)) return *found;
  if (Last() != nullptr) {
    // The collection a parser would put a line at the end of the text into: the last section,
    // or an object still open at its end.
    TIniCollection* tail = this;
    // Finds the collection that will hold the end of the text: the last section, then any trailing
    // objects still lacking an "end" line. The blank separator line goes there unless one is
    // already last.
    if (TIniCollection* section = Last()->AsCollection()) {
      tail = section;
      while (auto* object = dynamic_cast<TIniObject*>(tail->Last())) {
        if (object->EndLine() != nullptr) break;
        tail = object;
      }
    }
    const TCommonIniItem* last = tail->Last();
    if (last == nullptr || !IsEmptyLine(*last)) tail->Add(std::make_unique<TIniEmptyLine>());
  }
  // "[" occupies position 1, so the name starts at 2.
  TWideString line = u"[" + TWideString(name) + u"]";
  return static_cast<TIniSection&>(
      Add(std::make_unique<TIniSection>(std::move(line), 2, name.size())));
}

void TIniStorage::ListSections(std::vector<TWideString>& names) const {
  // Names are appended; the vector is not cleared first.
  for (TCommonIniItem* item = First(); item != nullptr; item = item->Next()) {
    if (TIniSection* section = item->AsSection()) names.emplace_back(section->Name());
  }
}

TWideString TIniStorage::ReadString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view defaultValue) const {
  const TIniSection* found = FindSection(section);
  return found != nullptr ? found->ReadString(key, defaultValue) : TWideString(defaultValue);
}

int32_t TIniStorage::ReadInteger(std::u16string_view section, std::u16string_view key,
                                 int32_t defaultValue) const {
  const TIniSection* found = FindSection(section);
  return found != nullptr ? found->ReadInt(key, defaultValue) : defaultValue;
}

double TIniStorage::ReadFloat(std::u16string_view section, std::u16string_view key,
                              double defaultValue) const {
  const TIniSection* found = FindSection(section);
  return found != nullptr ? found->ReadReal(key, defaultValue) : defaultValue;
}

bool TIniStorage::ReadBool(std::u16string_view section, std::u16string_view key,
                           bool defaultValue) const {
  // Read as an integer: any non-zero number is true, and the default enters as 1 or 0.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniStorage::WriteString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view value) {
  FindOrAddSection(section).WriteString(key, value);
}

void TIniStorage::WriteInteger(std::u16string_view section, std::u16string_view key,
                               int32_t value) {
  const std::string digits = std::to_string(value);
  // std::to_string gives ASCII digits, each widened to one UTF-16 unit.
  WriteString(section, key, TWideString(digits.begin(), digits.end()));
}

void TIniStorage::DestroySection(TIniSection& section) {
  ORV_ASSERT(section.Owner() == this, "Destroying a section of another document");
  // Same-named sections are gathered first because Remove unregisters them and would change the
  // chain while it is walked; the list includes `section` itself.
  std::vector<TIniSection*> doomed;
  for (TIniSection* other = (*m_sectionBuckets)[section.m_hash % kSectionBuckets]; other != nullptr;
       other = other->m_nextInBucket) {
    if (other->m_lowerName == section.m_lowerName) doomed.push_back(other);
  }
  // Each returned unique_ptr is a temporary, so every section is deleted as soon as it is removed.
  for (TIniSection* item : doomed) Remove(*item);
}

// The base document ignores parse reports and never stops a parse.
void TIniStorage::ParseError(int, size_t, int64_t) {}

bool TIniStorage::IsObjectKeyword(std::u16string_view) const {
  return false;
}

}  // namespace orv
