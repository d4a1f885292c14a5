#pragma once

#include <cstdint>
#include <memory>

#include "foundation/CommonObject.h"
#include "render/EffectParams.h"

namespace orv {

// Base of the transition parameters handed to TDeviceDrawer::DrawTransition. Parameters of any
// other kind than TOrvFilter make the drawer show the outgoing item alone.
class TFilterParams : public TCommonObject {
 public:
  ORV_CLASS_NAME(TFilterParams)
};

// Transition of one slide: created by the slide producer, filled from the show source, its elapsed
// time set every frame by the root item. All times are milliseconds.
class TOrvFilter : public TFilterParams {
 public:
  ORV_CLASS_NAME(TOrvFilter)

  // Effect family code; 0 means no effect.
  int32_t EffectClass = 0;
  // Variant within the family.
  int32_t EffectNumber = 0;
  double DurationMs = 0;
  // Time since the transition began.
  double ElapsedMs = 0;
  // Shared, read-only once the filter is built; null when the slide has none.
  std::shared_ptr<const TEffectParams> EffectParams;
  // The effect object a drawer creates lazily for this transition; freed with the filter.
  std::unique_ptr<TCommonObject> EffectInstance;
};

}  // namespace orv
