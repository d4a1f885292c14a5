#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"

namespace orv {

class TIniCollection;
class TIniIdent;
class TIniIdentList;
class TIniSaver;
class TIniStorage;
class TIniSection;
class TIniObject;

// The configuration document keeps every line of its text as an item, so that a document can be
// edited and written back with its layout intact. Items form a tree: each belongs to at most one
// collection, which keeps its children in text order and owns them. Indices into raw lines are
// 1-based. Names and keys are read from the raw line, which is the single source of truth.
//
// A document is not locked: after loading it may be read from several threads as long as nobody
// edits it.

// Any line of the document.
class TCommonIniItem : public TCommonObject {
 public:
  ORV_CLASS_NAME(TCommonIniItem)
  // Removes the item from its collection (and from the lookup tables) before it goes.
  ~TCommonIniItem() override;

  TIniCollection* Owner() const { return m_owner; }
  TCommonIniItem* Prev() const { return m_prev; }
  TCommonIniItem* Next() const { return m_next; }

  // Moves the item to the end of `owner`; with null it leaves its collection and the caller
  // owns it.
  void SetOwner(TIniCollection* owner);
  // Appends a copy of this item (with its whole subtree) to `target`.
  void CloneInto(TIniCollection& target) const;
  // Destroys the item, which must belong to a collection. A section also takes the other
  // sections of the same name in its document with it.
  void Destroy();

  virtual TIniCollection* AsCollection() { return nullptr; }
  virtual TIniIdent* AsIdent() { return nullptr; }
  virtual TIniSection* AsSection() { return nullptr; }
  virtual TIniObject* AsObject() { return nullptr; }
  const TIniCollection* AsCollection() const {
    return const_cast<TCommonIniItem*>(this)->AsCollection();
  }
  // The line as written ("" for an empty line; the header line for sections and objects).
  virtual std::u16string_view RawLine() const { return {}; }

 protected:
  TCommonIniItem() = default;
  // A copy of this item alone (children not included), not yet in any collection.
  virtual std::unique_ptr<TCommonIniItem> CloneSelf() const = 0;
  // Leaves the owner while the derived parts still exist, so the owner's lookup tables can
  // drop the item. Destructors of items that a table holds call it first.
  void LeaveOwner();

 private:
  friend class TIniCollection;
  TIniCollection* m_owner = nullptr;
  TCommonIniItem* m_prev = nullptr;
  TCommonIniItem* m_next = nullptr;
};

// A line made only of blanks; saved as an empty line.
class TIniEmptyLine : public TCommonIniItem {
 public:
  ORV_CLASS_NAME(TIniEmptyLine)

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;
};

// A line kept as text without meaning: a line starting with "=", a "[" line that is no section
// header, the "end" line of an object.
class TIniTextLine : public TIniEmptyLine {
 public:
  explicit TIniTextLine(TWideString line) : m_line(std::move(line)) {}
  ORV_CLASS_NAME(TIniTextLine)
  std::u16string_view RawLine() const override { return m_line; }

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;
  TWideString m_line;
};

// A line whose first non-blank character is ";".
class TIniComment : public TIniTextLine {
 public:
  TIniComment(TWideString line, size_t semicolon)
      : TIniTextLine(std::move(line)), m_semicolon(semicolon) {}
  ORV_CLASS_NAME(TIniComment)
  size_t SemicolonIndex() const { return m_semicolon; }

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;

 private:
  size_t m_semicolon;
};

// A key line: key, "=", value. The value runs from the first non-blank character after "=" to
// the last character that is not a blank.
class TIniIdent : public TIniTextLine {
 public:
  // keyStart/keyLength locate the key, valueStart the value (Length() + 1 when empty).
  TIniIdent(TWideString line, size_t keyStart, size_t keyLength, size_t valueStart);
  ~TIniIdent() override;
  ORV_CLASS_NAME(TIniIdent)

  std::u16string_view Key() const {
    return std::u16string_view(m_line).substr(m_keyStart - 1, m_keyLength);
  }
  std::u16string_view Value() const;
  // Replaces everything from the value start on; the key and the text up to the value stay.
  void SetValue(std::u16string_view value);
  const TWideString& LowerKey() const { return m_lowerKey; }
  TIniIdent* AsIdent() override { return this; }

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;

 private:
  friend class TIniIdentList;
  size_t m_keyStart;
  size_t m_keyLength;
  size_t m_valueStart;
  TWideString m_lowerKey;
  uint32_t m_hash;
  TIniIdent* m_nextInBucket = nullptr;
};

// An item with children. Clearing and destroying work without recursion, so a deeply nested text
// cannot exhaust the stack.
class TIniCollection : public TCommonIniItem {
 public:
  ORV_CLASS_NAME(TIniCollection)
  ~TIniCollection() override;

  TCommonIniItem* First() const { return m_first; }
  TCommonIniItem* Last() const { return m_last; }
  TIniCollection* AsCollection() override { return this; }

  // Appends `item` (taking it out of any other collection).
  TCommonIniItem& Add(std::unique_ptr<TCommonIniItem> item);
  // Puts `item` right after `after` (null: first).
  TCommonIniItem& InsertAfter(TCommonIniItem* after, std::unique_ptr<TCommonIniItem> item);
  // Takes a child out; the caller owns it afterwards.
  std::unique_ptr<TCommonIniItem> Remove(TCommonIniItem& child);
  // Destroys all children, last first.
  void Clear();
  // Clear, then copies of every child of `source`.
  void Assign(const TIniCollection& source);

 protected:
  TIniCollection() = default;
  // Hooks run when a child joins or leaves (key and section tables).
  virtual void ChildAdded(TCommonIniItem&) {}
  virtual void ChildRemoved(TCommonIniItem&) {}
  // Forgets the lookup tables before all children go at once.
  virtual void DropTables() {}

 private:
  friend class TCommonIniItem;
  void Link(TCommonIniItem* after, TCommonIniItem& item);
  void Unlink(TCommonIniItem& item);

  TCommonIniItem* m_first = nullptr;
  TCommonIniItem* m_last = nullptr;
};

// A collection whose key lines are found by key: 251 buckets, created with the first key.
class TIniIdentList : public TIniCollection {
 public:
  static constexpr size_t kKeyBuckets = 251;
  ORV_CLASS_NAME(TIniIdentList)

  // The key line with this key among the direct children (compared after lower-casing); the
  // one added last when the key repeats. Null when missing.
  TIniIdent* FindIdent(std::u16string_view key) const;
  // The key line, created when missing as (indentation) spaces, the key and "=" right after the
  // last key line (before trailing empty lines, comments and an object's "end" line).
  TIniIdent& FindOrAddIdent(std::u16string_view key);
  TIniIdent& FindOrAddIdent(std::u16string_view key, size_t indentation);
  // Object children in text order.
  TIniObject* FirstObject() const;
  TIniObject* NextObject(const TCommonIniItem& after) const;

 protected:
  TIniIdentList() = default;
  void ChildAdded(TCommonIniItem& item) override;
  void ChildRemoved(TCommonIniItem& item) override;
  void DropTables() override;
  // Spaces before a key this collection adds.
  virtual size_t KeyIndentation() const { return 0; }
  // Where a new key line goes: after this item (null: first).
  virtual TCommonIniItem* KeyInsertionPoint() const;
  // The same search among the children up to (not including) `end`.
  TCommonIniItem* KeyInsertionPointBefore(TCommonIniItem* end) const;

 private:
  std::unique_ptr<std::array<TIniIdent*, kKeyBuckets>> m_buckets;
};

using TIntPair = std::pair<int32_t, int32_t>;
using TRealPair = std::pair<float, float>;
using TRealQuad = std::array<float, 4>;

// A named collection: a section or an object. The typed readers return the default when the key
// is missing or its value is not of the reader's form.
class TCommonIniSection : public TIniIdentList {
 public:
  ORV_CLASS_NAME(TCommonIniSection)

  std::u16string_view Name() const {
    return std::u16string_view(m_line).substr(m_nameStart - 1, m_nameLength);
  }
  // Replaces the name inside the header line.
  virtual void Rename(std::u16string_view name);
  std::u16string_view RawLine() const override { return m_line; }

  TWideString ReadString(std::u16string_view key, std::u16string_view defaultValue = {}) const;
  // Sets the value of the key, adding the key when missing.
  void WriteString(std::u16string_view key, std::u16string_view value);

  int32_t ReadInt(std::u16string_view key, int32_t defaultValue) const;
  bool ReadFlag(std::u16string_view key, bool defaultValue) const;
  double ReadReal(std::u16string_view key, double defaultValue) const;
  int ReadChoice(std::u16string_view key, std::span<const std::u16string_view> choices,
                 int defaultValue) const;
  int ReadChoiceNoCase(std::u16string_view key, std::span<const std::u16string_view> choices,
                       int defaultValue) const;
  // List readers store up to items.size() items and return how many the value has (0 when the
  // key is missing); the number lists return ~index of the first bad item instead.
  int ReadTextList(std::u16string_view key, std::span<TWideString> items) const;
  int ReadIntList(std::u16string_view key, std::span<int32_t> items) const;
  int ReadRealList(std::u16string_view key, std::span<double> items) const;
  TIntPair ReadIntPair(std::u16string_view key, TIntPair defaultValue) const;
  TRealPair ReadRealPair(std::u16string_view key, TRealPair defaultValue) const;
  TRealQuad ReadRealQuad(std::u16string_view key, TRealQuad defaultValue) const;
  // Red, green, blue as 0x00RRGGBB (in memory: blue, green, red); each part clamped to 0..255.
  uint32_t ReadRGB(std::u16string_view key, uint32_t defaultValue) const;
  // Red, green, blue, alpha as 0xAARRGGBB; each part clamped to 0..255.
  uint32_t ReadRGBA(std::u16string_view key, uint32_t defaultValue) const;

 protected:
  TCommonIniSection(TWideString line, size_t nameStart, size_t nameLength)
      : m_line(std::move(line)), m_nameStart(nameStart), m_nameLength(nameLength) {}
  // Replaces units [start, start + length) of the header line; later indices move along.
  void ReplaceInLine(size_t start, size_t length, std::u16string_view text);

  TWideString m_line;
  size_t m_nameStart;
  size_t m_nameLength;
};

// "[name]" and the lines below it up to the next section header.
class TIniSection : public TCommonIniSection {
 public:
  TIniSection(TWideString line, size_t nameStart, size_t nameLength);
  ORV_CLASS_NAME(TIniSection)
  ~TIniSection() override;
  const TWideString& LowerName() const { return m_lowerName; }
  void Rename(std::u16string_view name) override;
  TIniSection* AsSection() override { return this; }

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;

 private:
  friend class TIniStorage;
  TWideString m_lowerName;
  uint32_t m_hash = 0;
  TIniSection* m_nextInBucket = nullptr;
};

// "object name: class" and the lines up to its "end" line (which is its last child once closed).
class TIniObject : public TCommonIniSection {
 public:
  // classStart locates the class name, which runs to the end of the line without trailing blanks.
  TIniObject(TWideString line, size_t nameStart, size_t nameLength, size_t classStart);
  ORV_CLASS_NAME(TIniObject)

  std::u16string_view ObjectClass() const;
  void SetObjectClass(std::u16string_view className);
  // Count of leading characters below 33 in the header line.
  size_t Indentation() const { return m_indentation; }
  // The "end" line that closed the object; null while open.
  TCommonIniItem* EndLine() const { return m_endLine; }
  void SetEndLine(TCommonIniItem* line) { m_endLine = line; }
  void Rename(std::u16string_view name) override;
  TIniObject* AsObject() override { return this; }

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;
  size_t KeyIndentation() const override { return m_indentation + 2; }

 protected:
  size_t m_classStart;

 private:
  size_t m_indentation;
  TCommonIniItem* m_endLine = nullptr;
};

// An object opened by a keyword other than "object" (accepted by a document's keyword hook).
class TIniExtraObject : public TIniObject {
 public:
  TIniExtraObject(TWideString line, size_t nameStart, size_t nameLength, size_t classStart,
                  TWideString keyword)
      : TIniObject(std::move(line), nameStart, nameLength, classStart),
        m_keyword(std::move(keyword)) {}
  ORV_CLASS_NAME(TIniExtraObject)
  const TWideString& Keyword() const { return m_keyword; }

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;

 private:
  TWideString m_keyword;
};

// The whole document. Key lines before the first section belong to the document itself; the
// section readers do not look there. Sections are found by name through 9,973 buckets created
// with the first section.
class TIniStorage : public TIniIdentList {
 public:
  static constexpr size_t kSectionBuckets = 9973;

  TIniStorage() = default;
  ORV_CLASS_NAME(TIniStorage)
  ~TIniStorage() override;

  // Clears the document and reads `stream` (the encoding picked from its byte-order mark).
  // False when parsing was stopped by EIniParseError. Stream and encoding errors propagate:
  // EStreamReadError for an empty stream (a text holding only a byte-order mark is an empty
  // document), EInvalidChar.
  virtual bool LoadFromStream(TStream& stream);
  // Writes the document as UTF-8 with byte-order mark and CR LF line ends. False on any failure.
  bool SaveToStream(TStream& stream) const;

  // The section with this name (compared after lower-casing), the last one when names repeat.
  TIniSection* FindSection(std::u16string_view name) const;
  bool SectionExists(std::u16string_view name) const { return FindSection(name) != nullptr; }
  // Adds "[name]" at the end when missing, after an empty line unless the text ends in one.
  TIniSection& FindOrAddSection(std::u16string_view name);
  // Appends every section name, as written, in text order.
  void ListSections(std::vector<TWideString>& names) const;

  TWideString ReadString(std::u16string_view section, std::u16string_view key,
                         std::u16string_view defaultValue = {}) const;
  int32_t ReadInteger(std::u16string_view section, std::u16string_view key,
                      int32_t defaultValue) const;
  double ReadFloat(std::u16string_view section, std::u16string_view key, double defaultValue) const;
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue) const;
  // Create the section and the key when missing.
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value);

  // Destroys `section` and the other sections of the same name.
  void DestroySection(TIniSection& section);

  // Parser reports: code 0 "end" with no open object, 1 objects still open at the end of the
  // text, 2 a line of no known form (dropped). `index` is the 1-based place in the line,
  // lineNumber counts from 0. A report may stop the parse by raising EIniParseError.
  virtual void ParseError(int code, size_t index, int64_t lineNumber);
  // Whether a lower-cased first word opens an object besides "object".
  virtual bool IsObjectKeyword(std::u16string_view lowerWord) const;

 protected:
  std::unique_ptr<TCommonIniItem> CloneSelf() const override;
  void ChildAdded(TCommonIniItem& item) override;
  void ChildRemoved(TCommonIniItem& item) override;
  void DropTables() override;
  // Document keys go before the first section, where a reader finds them again.
  TCommonIniItem* KeyInsertionPoint() const override;

 private:
  friend class TIniSection;
  friend class TIniParser;
  void RegisterSection(TIniSection& section);
  void UnregisterSection(TIniSection& section);

  std::unique_ptr<std::array<TIniSection*, kSectionBuckets>> m_sectionBuckets;
};

}  // namespace orv
