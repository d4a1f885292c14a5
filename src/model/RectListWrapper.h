#pragma once

#include <vector>

#include "foundation/CommonObject.h"
#include "graphics/Geometry.h"

namespace orv {

// A copy of a list of rectangles attached to a generated picture: a rendered text keeps the
// rectangles of its lines this way, for as long as the picture lives.
class TRectListWrapper : public TCommonObject {
 public:
  ORV_CLASS_NAME(TRectListWrapper)
  explicit TRectListWrapper(std::vector<TRect> rects) : m_rects(std::move(rects)) {}

  const std::vector<TRect>& Rects() const { return m_rects; }

 private:
  std::vector<TRect> m_rects;
};

}  // namespace orv
