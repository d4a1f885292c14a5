#pragma once

#include <cstdint>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Sorter.h"
#include "foundation/Text.h"

namespace orv {

// One line of a string list: its text and an object associated with it (not owned).
struct TStringItem {
  TWideString text;
  TCommonObject* object = nullptr;
};

// A list of texts with associated objects. Sorting and Find (bisection, on a sorted list) compare
// texts exactly, by code unit. Index arguments out of range are ignored by the changing
// operations and give an empty answer from the reading ones.
class TStringList : public TSorter {
 public:
  ORV_CLASS_NAME(TStringList)

  TStringList() = default;

  int32_t Count() const override { return static_cast<int32_t>(m_items.size()); }
  const TWideString& Get(int32_t index) const;
  TCommonObject* GetObject(int32_t index) const;
  void Set(int32_t index, TWideString text);
  void SetObject(int32_t index, TCommonObject* object);
  // Index of the new line.
  int32_t Add(TWideString text, TCommonObject* object = nullptr);
  // 0 <= index <= Count(); false otherwise.
  bool Insert(int32_t index, TWideString text, TCommonObject* object = nullptr);
  void Delete(int32_t index);
  void Clear() { m_items.clear(); }
  // First line equal to `text`, or -1.
  int32_t IndexOf(std::u16string_view text) const;
  int32_t IndexOfObject(const TCommonObject* object) const;
  void Sort() { SortAll(); }
  // Bisection over a sorted list.
  TSortFind FindText(std::u16string_view text) const { return Find(&text); }

  int CompareItems(int32_t i, int32_t j) const override;
  // `value` is a std::u16string_view*.
  int CompareValue(const void* value, int32_t i) const override;
  void Swap(int32_t i, int32_t j) override;

 private:
  bool InRange(int32_t index) const { return index >= 0 && index < Count(); }

  std::vector<TStringItem> m_items;
};

}  // namespace orv
