#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "composition/DrawContainer.h"
#include "composition/SlideProducer.h"

namespace orv {

// A small window of produced slides around the current time, sorted by number. Each Update
// produces at most one slide, nearest first, and the cache never drops its last container.
// Used on the slide loader's thread.
class TSlideCache : public TCommonObject {
 public:
  ORV_CLASS_NAME(TSlideCache)
  using TNewContainer = std::function<void(TSlideCache&, TDrawContainer&)>;
  using TListChanged =
      std::function<void(TSlideCache&, TDrawContainer* const* containers, int count)>;

  // `supply` is required (owned when `ownsSupply`); `capacity` must be 1..3 (stored clamped).
  TSlideCache(TSlideSupply* supply, int capacity, bool ownsSupply);
  ~TSlideCache() override;

  // True when it produced a container.
  bool Update(double timeMs);
  void Clear();
  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }
  TDrawContainer* Container(int index) const { return m_items[static_cast<size_t>(index)].get(); }

  void SetOnNewContainer(TNewContainer callback) { m_onNew = std::move(callback); }
  void SetOnListChanged(TListChanged callback) { m_onChanged = std::move(callback); }

 private:
  void Insert(int position, std::unique_ptr<TDrawContainer> container);
  std::unique_ptr<TDrawContainer> Remove(int position);
  void ListChanged();

  TSlideSupply* m_supply;
  bool m_ownsSupply;
  int m_count = 0;
  std::array<std::unique_ptr<TDrawContainer>, 3> m_items;
  int m_capacity;
  TNewContainer m_onNew;
  TListChanged m_onChanged;
};

}  // namespace orv
