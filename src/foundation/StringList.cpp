/*
 * Implements the string list over a vector of text and object pairs. Out-of-range reads answer
 * with an empty text or null, and out-of-range changes do nothing. The sorter hooks compare texts
 * by code unit, reducing each result to its sign, and Swap exchanges whole items so objects stay
 * with their texts through a sort.
 */
#include "foundation/StringList.h"

#include <utility>

namespace orv {

namespace {

// Reduces any comparison result to -1, 0 or 1; Sign(-7) is -1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

}  // namespace

const TWideString& TStringList::Get(int32_t index) const {
  // A static empty string lets an out-of-range index still return a reference that outlives the
  // call.
  static const TWideString kEmpty;
  return InRange(index) ? m_items[static_cast<size_t>(index)].text : kEmpty;
}

TCommonObject* TStringList::GetObject(int32_t index) const {
  return InRange(index) ? m_items[static_cast<size_t>(index)].object : nullptr;
}

void TStringList::Set(int32_t index, TWideString text) {
  if (InRange(index)) m_items[static_cast<size_t>(index)].text = std::move(text);
}

void TStringList::SetObject(int32_t index, TCommonObject* object) {
  if (InRange(index)) m_items[static_cast<size_t>(index)].object = object;
}

int32_t TStringList::Add(TWideString text, TCommonObject* object) {
  m_items.push_back({std::move(text), object});
  // Add always appends, so the new line's index is Count() - 1.
  return Count() - 1;
}

bool TStringList::Insert(int32_t index, TWideString text, TCommonObject* object) {
  // Count() itself is accepted and appends at the end.
  if (index < 0 || index > Count()) return false;
  m_items.insert(m_items.begin() + index, {std::move(text), object});
  return true;
}

void TStringList::Delete(int32_t index) {
  if (InRange(index)) m_items.erase(m_items.begin() + index);
}

int32_t TStringList::IndexOf(std::u16string_view text) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (m_items[static_cast<size_t>(i)].text == text) return i;
  }
  return -1;
}

int32_t TStringList::IndexOfObject(const TCommonObject* object) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (m_items[static_cast<size_t>(i)].object == object) return i;
  }
  return -1;
}

int TStringList::CompareItems(int32_t i, int32_t j) const {
  return Sign(m_items[static_cast<size_t>(i)].text.compare(m_items[static_cast<size_t>(j)].text));
}

int TStringList::CompareValue(const void* value, int32_t i) const {
  // The searched text is the left operand, so a positive sign sends the bisection to the upper
  // half.
  const auto& text = *static_cast<const std::u16string_view*>(value);
  return Sign(text.compare(m_items[static_cast<size_t>(i)].text));
}

void TStringList::Swap(int32_t i, int32_t j) {
  // Swapping whole items moves the object together with its text.
  std::swap(m_items[static_cast<size_t>(i)], m_items[static_cast<size_t>(j)]);
}

}  // namespace orv
