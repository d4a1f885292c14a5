#pragma once

#include <atomic>

#include "foundation/CommonObject.h"

namespace orv {

// The decoded picture as the file accessor shares it. The picture store of the imaging subsystem
// derives from this, so the accessor can keep, share and release decoded pictures without knowing
// their pixels. Counted; immutable once handed out, so any thread may hold a reference.
class TPictureStore : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TPictureStore)

  // Makes later decoding work of the store (decodes, mip levels, turns, conversions) call the
  // process-wide load hook between pieces of work, so that it yields while a show plays. The
  // accessor calls it on every picture it hands out; a store without such work ignores it. Any
  // thread; there is no way back.
  void AttachLoadHook() { m_loadHookAttached.store(true, std::memory_order_relaxed); }
  bool LoadHookAttached() const { return m_loadHookAttached.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> m_loadHookAttached{false};
};

}  // namespace orv
