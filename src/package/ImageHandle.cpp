#include "package/ImageHandle.h"

#include <atomic>
#include <unordered_map>
#include <vector>

namespace orv {

namespace {

std::atomic<TPictureDecoder*> g_decoder{nullptr};
std::atomic<TPlaceholderPainter*> g_painter{nullptr};

// The process-wide registry: image key -> the handles of that key, one per source. The lock is
// held for lookups and reference changes only, never while a picture loads. It tolerates
// re-entry, because the last release of a handle removes the handle from the registry while the
// releasing thread already holds the lock.
struct TRegistry {
  std::recursive_mutex lock;
  // Guarded by lock.
  std::unordered_map<TWideString, std::vector<TImageHandle*>> handles;
  int64_t living = 0;
};

TRegistry& Registry() {
  // Never destroyed: image objects may be released by static destructors at exit.
  static TRegistry* registry = new TRegistry;
  return *registry;
}

// Drops one reference to a handle. References to handles are only ever dropped under the registry
// lock, so a lookup can never find a handle whose count already reached 0.
void ReleaseHandle(TRef<TImageHandle>& handle) {
  std::lock_guard guard(Registry().lock);
  handle.Reset();
}

}  // namespace

void SetPictureDecoder(TPictureDecoder* decoder) {
  g_decoder.store(decoder);
}
void SetPlaceholderPainter(TPlaceholderPainter* painter) {
  g_painter.store(painter);
}

std::array<TWideString, 4> PlaceholderLines(TPlaceholderReason reason, std::u16string_view name) {
  const size_t separator = name.find_last_of(u"\\/");
  const std::u16string_view file =
      separator == std::u16string_view::npos ? name : name.substr(separator + 1);
  const std::u16string_view folder = separator == std::u16string_view::npos
                                         ? std::u16string_view()
                                         : name.substr(0, separator + 1);
  return {reason == TPlaceholderReason::NotFound ? u"Image not Found:" : u"Image load Error:",
          TWideString(file), u"Path:", TWideString(folder)};
}

TImageHandle::TImageHandle(TWideString key, uint64_t sourceSerial)
    : m_key(std::move(key)), m_sourceSerial(sourceSerial) {}

void TImageHandle::ReleaseResources() {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  auto it = registry.handles.find(m_key);
  if (it != registry.handles.end()) {
    std::erase(it->second, this);
    if (it->second.empty()) registry.handles.erase(it);
  }
  --registry.living;
  m_store.Reset();
}

int TImageHandle::LoadCount() {
  std::lock_guard guard(m_lock);
  return m_loadCount;
}

TRef<TPictureStore> TImageHandle::EnsureLoaded(TFileSource& source, std::u16string_view name) {
  std::lock_guard guard(m_lock);
  if (m_loadAttempted) return m_store;
  ++m_loadCount;

  TRef<TPictureStore> store = source.AskProviders(name);
  TPlaceholderReason reason = TPlaceholderReason::NotFound;
  if (!store) {
    if (TObjectPtr<TStream> stream = OpenSourceStream(source, name)) {
      reason = TPlaceholderReason::LoadError;
      if (TPictureDecoder* decoder = g_decoder.load()) {
        store = decoder->Decode(*stream, name, source.OrientationHook());
      }
    }
  }
  if (!store) {
    if (TPlaceholderPainter* painter = g_painter.load()) {
      store = painter->Paint(PlaceholderLines(reason, name), kPlaceholderYellow, kPlaceholderBlue,
                             kPlaceholderFactor);
    }
  }
  // Marked only once the load ran to its end: an error that escaped the decoder leaves the
  // handle as it was, and the next request tries again.
  m_store = std::move(store);
  m_loadAttempted = true;
  return m_store;
}

namespace accessor {

TOrvImage::TOrvImage(TRef<TImageHandle> handle, TRef<TPictureStore> store)
    : m_handle(std::move(handle)), m_store(std::move(store)) {}

TOrvImage::~TOrvImage() {
  ReleaseHandle(m_handle);
}

TObjectPtr<TOrvImage> TOrvImage::Clone() const {
  TRef<TImageHandle> handle;
  {
    std::lock_guard guard(Registry().lock);
    handle = m_handle;
  }
  return TObjectPtr<TOrvImage>(new TOrvImage(std::move(handle), m_store));
}

}  // namespace accessor

TObjectPtr<accessor::TOrvImage> OpenImage(TFileAccessor& accessor, std::u16string_view name) {
  TFileSource& source = accessor.Source();
  TWideString key = source.ImageKey(name);

  TRef<TImageHandle> handle;
  {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    std::vector<TImageHandle*>& list = registry.handles[key];
    for (TImageHandle* candidate : list) {
      if (candidate->SourceSerial() == source.Serial()) {
        candidate->AddRef();
        handle = TRef<TImageHandle>::Adopt(candidate);
        break;
      }
    }
    if (!handle) {
      handle = MakeRef<TImageHandle>(key, source.Serial());
      list.push_back(handle.Get());
      ++registry.living;
    }
  }

  TObjectPtr<accessor::TOrvImage> image;
  try {
    if (TRef<TPictureStore> store = handle->EnsureLoaded(source, name)) {
      store->AttachLoadHook();
      image.reset(new accessor::TOrvImage(handle, std::move(store)));
    }
  } catch (...) {
    ReleaseHandle(handle);
    throw;
  }
  ReleaseHandle(handle);
  return image;
}

int64_t LivingImageHandleCount() {
  std::lock_guard guard(Registry().lock);
  return Registry().living;
}

}  // namespace orv
