#pragma once

#include <cstdint>
#include <memory>

#include "foundation/CommonObject.h"
#include "foundation/Text.h"
#include "graphics/BitmapStore.h"

namespace orv {

namespace accessor {
class TOrvImage;
}

// A picture as slides, buttons and drawers hold it: one reference to the shared store, the
// store's announced parameters as they were at creation, and attachments of its own (drawer
// caches of this handle). Owned by one holder; several images may share one store.
class TImage : public TCommonObject {
 public:
  ORV_CLASS_NAME(TImage)
  // keeper (may be null) is an object the image must keep alive with the store, such as the file
  // accessor's image object that holds the picture's share of its handle.
  explicit TImage(TRef<TBitmapStore> store, std::shared_ptr<TCommonObject> keeper = nullptr);
  ~TImage() override;

  // A new image on the same store, with attachments of its own.
  virtual std::unique_ptr<TImage> CreateCopy() const;

  TBitmapStore& Store() const { return *m_store; }
  const TRef<TBitmapStore>& StoreRef() const { return m_store; }
  const TImageParams& Params() const { return m_params; }
  int32_t Width() const { return m_params.Width; }
  int32_t Height() const { return m_params.Height; }
  TAttachments& Attachments() { return m_attachments; }

  // The store's bitmap of the level, in the format and class asked (null: any); kept by the store.
  TBitmap& GetMipLevel(int32_t level, const TCommonPixelFormat* format = nullptr,
                       const TBitmapClass* bitmapClass = nullptr) const {
    return m_store->GetMipLevel(level, format, bitmapClass);
  }

 private:
  TRef<TBitmapStore> m_store;
  TImageParams m_params;
  TAttachments m_attachments;
  std::shared_ptr<TCommonObject> m_keeper;
};

// Wraps a bitmap into a picture of its own: a TDirectBitmap through a row-pointer wrapper, a
// bitmap without row pointers through a row-pointer copy, a row-pointer bitmap as it is. The
// first form takes ownership, the second borrows the bitmap, which must outlive the picture.
std::unique_ptr<TImage> CreateImageFromBitmap(std::unique_ptr<TBitmap> bitmap, TWideString name);
std::unique_ptr<TImage> CreateImageFromBitmap(TBitmap& bitmap, TWideString name);

// The picture of a file accessor's image object, which the result keeps; null when the object's
// store is not a bitmap store.
std::unique_ptr<TImage> ImageFromAccessor(std::unique_ptr<accessor::TOrvImage, TObjectFree> image);

}  // namespace orv
