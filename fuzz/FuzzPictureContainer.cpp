// Feeds arbitrary bytes to the picture container loader and, when it takes them, asks for the
// first two levels (inflating and decoding the payload). Damaged payloads must give the stand-in
// picture, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/MemoryStream.h"
#include "graphics/BitmapFactory.h"
#include "graphics/GfxImage.h"

// The imaging registries are started once and finalised at exit, so the leak check at the end
// of a run sees them released.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::InitGraphics();
  std::atexit(orv::FinalizeGraphics);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  if (size > (1 << 20)) return 0;
  TMemoryStream stream;
  if (size > 0) stream.WriteExact(data, size);
  stream.SetPosition(0);
  TRef<TSysBitmapStore> store = LoadPictureContainer(stream, u"fuzz.kagfx");
  // The announced size is capped far below the loader's own cap so that each run stays quick.
  if (!store || int64_t(store->Params().Width) * store->Params().Height > (1 << 22)) return 0;
  store->GetMipLevel(0);
  store->GetMipLevel(1);
  return 0;
}
