#pragma once

#include "foundation/CommonObject.h"

namespace orv {

// The decoded picture as the file accessor shares it. The picture store of the imaging subsystem
// derives from this, so the accessor can keep, share and release decoded pictures without knowing
// their pixels. Counted; immutable once handed out, so any thread may hold a reference.
class TPictureStore : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TPictureStore)

  // Lets later decoding work of the store (mip levels) yield while a show plays. The accessor
  // calls it on every picture it hands out; a store without such work ignores it.
  virtual void AttachLoadHook() {}
};

}  // namespace orv
