#pragma once

#include <functional>
#include <memory>

#include "graphics/Geometry.h"

namespace orv {

class TGdiEffSurface;
class TOrvFilter;

// A transition effect of the software path. It composes the outgoing and incoming layers'
// surfaces into the work surface, marking for redraw or present the cells it changed. Created by
// the drawer for each new pair of slides; engine thread only.
class TSoftwareEffect {
 public:
  virtual ~TSoftwareEffect() = default;
  // Progress 0..1. The inputs' Changed flags tell which of them changed since the last call.
  virtual void Advance(double progress, TGdiEffSurface& outgoing, TGdiEffSurface& incoming,
                       TGdiEffSurface& work) = 0;
};

// Makes the effect of a transition for the effect area, or null when the effect class has none
// (the drawer then shows the incoming slide).
using TSoftwareEffectFactory =
    std::function<std::unique_ptr<TSoftwareEffect>(const TOrvFilter& filter, TSize effectArea)>;

}  // namespace orv
