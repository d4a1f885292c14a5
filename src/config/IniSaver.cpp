#include "config/IniSaver.h"

namespace orv {

void TIniSaver::Save(const TCommonIniItem& item) {
  m_writer.WriteLine(item.RawLine());
  if (const TIniCollection* collection = item.AsCollection()) SaveChildren(*collection);
}

void TIniSaver::SaveChildren(const TIniCollection& collection) {
  // Depth-first in text order by following the links: into a collection's first child, then to
  // the next sibling, climbing back out until the starting collection is reached.
  const TCommonIniItem* item = collection.First();
  while (item != nullptr) {
    m_writer.WriteLine(item->RawLine());
    const TIniCollection* inner = item->AsCollection();
    if (inner != nullptr && inner->First() != nullptr) {
      item = inner->First();
      continue;
    }
    while (item != nullptr && item->Next() == nullptr) {
      const TIniCollection* owner = item->Owner();
      item = owner == &collection ? nullptr : owner;
    }
    if (item != nullptr) item = item->Next();
  }
}

}  // namespace orv
