/*
 * Builds TImage handles, each holding a counted reference to a bitmap store, a snapshot of that
 * store's parameters and an optional keeper object shared by its copies. Loose bitmaps are first
 * put into a TWrapperBitmapStore, wrapped or converted when they lack row pointers. File accessor
 * images lend their store, and the accessor object is kept alive as the keeper.
 */
#include "graphics/Image.h"

#include "foundation/CommonException.h"
#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/SysBitmap.h"
#include "package/ImageHandle.h"

namespace orv {

namespace {

TImageParams ParamsFor(const TBitmap& bitmap, TWideString name) {
  TImageParams params;
  params.Name = std::move(name);
  params.Width = bitmap.Width();
  params.Height = bitmap.Height();
  params.Format = &bitmap.Format();
  return params;
}

TImageParams StoreParams(const TBitmapStore& store) {
  // Stores that are not system stores yield default parameters.
  if (auto* sys = dynamic_cast<const TSysBitmapStore*>(&store)) return sys->Params();
  return TImageParams{};
}

std::unique_ptr<TImage> WrapBitmap(TBitmap* bitmap, bool owned, TWideString name) {
  ORV_ASSERT(bitmap != nullptr, "");
  TImageParams params = ParamsFor(*bitmap, std::move(name));
  // The store always owns the wrapper, and the wrapper owns the bitmap only when owned is set.
  if (auto* direct = dynamic_cast<TDirectBitmap*>(bitmap)) {
    auto* wrapper = new TSysDirectWrapper(direct, owned);
    return std::make_unique<TImage>(MakeRef<TWrapperBitmapStore>(std::move(params), wrapper, true));
  }
  // A bitmap that is not a TSysBitmap is replaced by a converted TSysBitmap copy owned by the
  // store. An owned original is deleted once it has been copied.
  if (dynamic_cast<TSysBitmap*>(bitmap) == nullptr) {
    std::unique_ptr<TBitmap> copy =
        CreateConverted(*bitmap, nullptr, &TSysBitmap::StaticClass(), nullptr);
    ORV_ASSERT(copy != nullptr, "Invalid Combination Of Bitmap Parameters");
    if (owned) delete bitmap;
    TBitmap* copied = copy.release();
    return std::make_unique<TImage>(MakeRef<TWrapperBitmapStore>(std::move(params), copied, true));
  }
  return std::make_unique<TImage>(MakeRef<TWrapperBitmapStore>(std::move(params), bitmap, owned));
}

}  // namespace

TImage::TImage(TRef<TBitmapStore> store, std::shared_ptr<TCommonObject> keeper)
    : m_store(std::move(store)), m_params(StoreParams(*m_store)), m_keeper(std::move(keeper)) {}

TImage::~TImage() = default;

std::unique_ptr<TImage> TImage::CreateCopy() const {
  // The parameters are read from the store again rather than copied from this image, and
  // attachments start empty.
  auto copy = std::make_unique<TImage>(m_store);
  copy->m_keeper = m_keeper;
  return copy;
}

std::unique_ptr<TImage> CreateImageFromBitmap(std::unique_ptr<TBitmap> bitmap, TWideString name) {
  return WrapBitmap(bitmap.release(), true, std::move(name));
}

std::unique_ptr<TImage> CreateImageFromBitmap(TBitmap& bitmap, TWideString name) {
  return WrapBitmap(&bitmap, false, std::move(name));
}

std::unique_ptr<TImage> ImageFromAccessor(std::unique_ptr<accessor::TOrvImage, TObjectFree> image) {
  if (!image) return nullptr;
  TRef<TPictureStore> picture = image->StoreRef();
  auto* store = dynamic_cast<TBitmapStore*>(picture.Get());
  if (store == nullptr) return nullptr;
  // AddRef followed by Adopt gives bitmapStore a reference of its own, so the store outlives the
  // release of picture when this function returns.
  store->AddRef();
  TRef<TBitmapStore> bitmapStore = TRef<TBitmapStore>::Adopt(store);
  // Copies of the image share the accessor object, freed through its release path with the last.
  std::shared_ptr<TCommonObject> keeper(image.release(), TObjectFree{});
  return std::make_unique<TImage>(std::move(bitmapStore), std::move(keeper));
}

}  // namespace orv
