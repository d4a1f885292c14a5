/*
 * Holds the one process-wide factory pointer that bitmap modules chain onto, and starts or stops
 * those modules. Each Install call in InitGraphics swaps in a factory through InstallCreateBitmap
 * and keeps the previous one, so the module installed last sees requests first. FinalizeGraphics
 * removes them last-first, so each puts back the pointer it found.
 */
#include "graphics/BitmapFactory.h"

#include "foundation/CommonException.h"
#include "graphics/DirectBitmap.h"
#include "graphics/FastDIB.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"

namespace orv {

namespace {

TCreateBitmapFunc g_createBitmap = nullptr;
bool g_initialized = false;

}  // namespace

TCreateBitmapFunc InstallCreateBitmap(TCreateBitmapFunc factory) {
  TCreateBitmapFunc previous = g_createBitmap;
  g_createBitmap = factory;
  return previous;
}

std::unique_ptr<TBitmap> CreateBitmap(int32_t width, int32_t height,
                                      const TCommonPixelFormat& format,
                                      const TProgressEvent& onProgress, const TBitmap* source,
                                      const TBitmapClass* requestedClass) {
  // Before InitGraphics, or after FinalizeGraphics, no factory is set and every request answers
  // null.
  if (g_createBitmap == nullptr) return nullptr;
  return g_createBitmap(width, height, format, onProgress, source, requestedClass);
}

std::unique_ptr<TSysBitmap> CreateSysBitmap(int32_t width, int32_t height,
                                            const TCommonPixelFormat& format) {
  std::unique_ptr<TBitmap> bitmap =
      CreateBitmap(width, height, format, nullptr, nullptr, &TSysBitmap::StaticClass());
  auto* sys = dynamic_cast<TSysBitmap*>(bitmap.get());
  ORV_ASSERT(sys != nullptr, "");
  // Ownership passes from the base-typed pointer to the typed one; release comes first so the
  // bitmap is never held by two owners.
  bitmap.release();
  return std::unique_ptr<TSysBitmap>(sys);
}

std::unique_ptr<TBitmap> CreateConverted(const TBitmap& bitmap, const TCommonPixelFormat* format,
                                         const TBitmapClass* requestedClass,
                                         const TProgressEvent* onProgress) {
  return CreateBitmap(bitmap.Width(), bitmap.Height(), format ? *format : bitmap.Format(),
                      onProgress ? *onProgress : bitmap.OnProgress(), &bitmap, requestedClass);
}

void InitGraphics() {
  // A second call does nothing; the flag is set only after every module has started.
  if (g_initialized) return;
  InitPixelRegistry();
  InstallDirectBitmapFactory();
  InstallSysBitmapFactory();
  InstallDibBitmapFactory();
  g_initialized = true;
}

void FinalizeGraphics() {
  if (!g_initialized) return;
  UninstallDibBitmapFactory();
  UninstallSysBitmapFactory();
  UninstallDirectBitmapFactory();
  FinalizePixelRegistry();
  g_initialized = false;
}

bool GraphicsInitialized() {
  return g_initialized;
}

}  // namespace orv
