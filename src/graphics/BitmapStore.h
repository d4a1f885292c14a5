#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Text.h"
#include "graphics/Bitmap.h"
#include "package/FileSource.h"
#include "package/PictureStore.h"

namespace orv {

class TSysBitmap;

// What a store announces about its picture: the name, the size after orientation and the pixel
// format of its native levels.
struct TImageParams {
  TWideString Name;
  int32_t Width = 0;
  int32_t Height = 0;
  const TCommonPixelFormat* Format = nullptr;
};

// The result of loading one level: the bitmap, whether the store owns it, and the level it is.
struct TLevelRecord {
  TBitmap* Bitmap = nullptr;
  // Set when the store owns Bitmap (then Owned.get() == Bitmap).
  std::unique_ptr<TBitmap> Owned;
  int32_t Level = 0;

  void SetOwned(std::unique_ptr<TBitmap> bitmap) {
    Bitmap = bitmap.get();
    Owned = std::move(bitmap);
  }
  void SetBorrowed(TBitmap* bitmap) {
    Owned.reset();
    Bitmap = bitmap;
  }
};

// Objects that live and die with a picture (texture caches, renderer caches), at most one per
// class, found again by class. Thread-safe.
class TAttachments {
 public:
  TAttachments() = default;
  TAttachments(const TAttachments&) = delete;
  TAttachments& operator=(const TAttachments&) = delete;

  // The attached object of class T (exactly or derived), or null.
  template <class T>
  T* Find() const {
    std::lock_guard lock(m_lock);
    for (const auto& item : m_items) {
      if (auto* found = dynamic_cast<T*>(item.get())) return found;
    }
    return nullptr;
  }
  // Takes ownership of the object.
  void Add(std::unique_ptr<TCommonObject> object);
  // Hands the object back to the caller; null when it is not attached.
  std::unique_ptr<TCommonObject> Remove(const TCommonObject* object);
  int32_t Count() const;

 private:
  mutable std::mutex m_lock;
  std::vector<std::unique_ptr<TCommonObject>> m_items;
};

// The decoded picture, shared by every user through its reference count. It serves bitmaps per
// mip level (level L is 2^L times smaller than level 0) and per pixel format and class, keeping
// every bitmap it hands out until it dies. Any thread may ask for levels; the store serialises
// them with its lock, which is re-entrant because generating a level asks for the one before.
class TBitmapStore : public TPictureStore {
 public:
  ORV_CLASS_NAME(TBitmapStore)
  ~TBitmapStore() override;

  // The bitmap of the level in the format and class asked (null: any), created on first request
  // by loading, halving or converting, and kept by the store: callers never free it. Raises what
  // the store's loading raises for faults that are programming errors.
  TBitmap& GetMipLevel(int32_t level, const TCommonPixelFormat* format = nullptr,
                       const TBitmapClass* bitmapClass = nullptr);

  TAttachments& Attachments() { return m_attachments; }
  // Progress of later decoding, conversions and halvings; set before the store is shared.
  const TProgressEvent& OnProgress() const { return m_onProgress; }
  void SetOnProgress(TProgressEvent event) { m_onProgress = std::move(event); }
  // Bitmaps cached at a level (for tests and diagnostics).
  int32_t CachedCount(int32_t level);

 protected:
  TBitmapStore() = default;

  // Produces the level's first bitmap into out (out.Level must be the level asked).
  virtual void LoadLevel(int32_t level, const TCommonPixelFormat* format, TLevelRecord& out,
                         const TBitmapClass* bitmapClass) = 0;
  // The bitmap itself when it is of the format (or none asked) and of the class or one derived
  // from it (or none asked); null otherwise.
  virtual TBitmap* AcceptBitmap(TBitmap& bitmap, const TBitmapClass* bitmapClass,
                                const TCommonPixelFormat* format);

  std::recursive_mutex& Lock() { return m_lock; }

  // The progress event for decoding work of the store: OnProgress, preceded on every call by the
  // process-wide load hook once the hook is attached (AttachLoadHook). Valid while the store
  // lives; bitmaps keep OnProgress itself once their work is done.
  TProgressEvent WorkProgress() const;
  // Calls the load hook when it is attached: between steps of work that report no progress.
  void YieldToLoadHook() const;

 private:
  struct TCachedBitmap {
    TBitmap* Bitmap = nullptr;
    std::unique_ptr<TBitmap> Owned;
  };

  std::recursive_mutex m_lock;
  // Guarded by m_lock.
  std::vector<std::vector<TCachedBitmap>> m_levels;
  TAttachments m_attachments;
  TProgressEvent m_onProgress;
};

// Turns a level bitmap in place of the record (it may replace the bitmap by a new owned one).
using TPostProcess = void (*)(TLevelRecord& record, const TProgressEvent& onProgress);

// The routine for a turn the rotation map asks for; null for none.
TPostProcess PostProcessForTurn(TPictureTurn turn);
// The turns themselves, on any bitmap (converted to 24 or 32 bits first as its format needs).
// Clockwise: source pixel (x, y) lands at (height - 1 - y, x); anticlockwise at
// (y, width - 1 - x).
void RotateLevel180(TLevelRecord& record, const TProgressEvent& onProgress);
void RotateLevelClockwise(TLevelRecord& record, const TProgressEvent& onProgress);
void RotateLevelAnticlockwise(TLevelRecord& record, const TProgressEvent& onProgress);

// A store over a decoded picture: native levels come from LoadNativeLevel (turned by the
// post-process routine the orientation hook chose), other levels are halved from the level
// before. A picture that fails to decode after the store announced its size stands in as a
// plain grey bitmap of the announced size; the failure is logged once and not retried.
class TSysBitmapStore : public TBitmapStore {
 public:
  ORV_CLASS_NAME(TSysBitmapStore)

  const TImageParams& Params() const { return m_params; }
  // Asks the hook for the turn of this picture; a quarter turn swaps the announced size. Called
  // once, by the loader that creates the store, before the store is shared.
  void ApplyOrientation(const TOrientationHook& hook);
  void SetPostProcess(TPostProcess postProcess) { m_postProcess = postProcess; }
  bool LoadFailed();

  // The size of a level: each level is ((w + 1) div 2, (h + 1) div 2) of the one before.
  static TSize LevelSize(TSize size, int32_t level);

 protected:
  explicit TSysBitmapStore(TImageParams params) : m_params(std::move(params)) {}

  void LoadLevel(int32_t level, const TCommonPixelFormat* format, TLevelRecord& out,
                 const TBitmapClass* bitmapClass) override;
  TBitmap* AcceptBitmap(TBitmap& bitmap, const TBitmapClass* bitmapClass,
                        const TCommonPixelFormat* format) override;
  // The level as decoded (before orientation); false when the store has no such native level.
  // May raise when the picture turns out to be damaged.
  virtual bool LoadNativeLevel(int32_t level, TLevelRecord& out) = 0;

 private:
  void HalveLevel(int32_t level, const TCommonPixelFormat* format, TLevelRecord& out,
                  const TBitmapClass* bitmapClass);
  void StandIn(int32_t level, TLevelRecord& out);

  TImageParams m_params;
  TPostProcess m_postProcess = nullptr;
  // Guarded by the store's lock.
  bool m_loadFailed = false;
};

// A store over one existing bitmap: its level 0, owned or not.
class TWrapperBitmapStore : public TSysBitmapStore {
 public:
  ORV_CLASS_NAME(TWrapperBitmapStore)
  TWrapperBitmapStore(TImageParams params, TBitmap* bitmap, bool owned);
  ~TWrapperBitmapStore() override;

 protected:
  bool LoadNativeLevel(int32_t level, TLevelRecord& out) override;

 private:
  TBitmap* m_bitmap;
  std::unique_ptr<TBitmap> m_owned;
};

// The smallest mip level still larger than the target in both directions (0 when level 0 is
// not), so that drawing never enlarges a level. Both targets must be positive.
int32_t ChooseMipLevel(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight);

}  // namespace orv
