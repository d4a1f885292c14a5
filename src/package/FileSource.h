#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"
#include "package/PictureStore.h"

namespace orv {

class TFileSource;

// How a picture must be turned after decoding, as a show's rotation map asks. The quarter turns
// carry the EXIF Orientation numbers of their direction (6: clockwise, 8: counter-clockwise).
enum class TPictureTurn { None, HalfTurn, QuarterTurn6, QuarterTurn8 };

// Asked by the picture decoder for every picture it decodes from a source: the turn to apply.
// For a quarter turn it exchanges `width` and `height`. Called from loader threads and the main
// thread at once: it must only read.
using TOrientationHook =
    std::function<TPictureTurn(std::u16string_view name, int32_t& width, int32_t& height)>;

// A picture provider: makes a picture for a name (generated pictures such as bordered or button
// pictures) or returns none to let the next provider or the file answer. Called under the lock of
// the picture's handle, from any thread.
using TImageProvider =
    std::function<TRef<TPictureStore>(TFileSource& source, std::u16string_view name)>;

// One registered provider; destroying it unregisters the provider. Owned by whoever registered it.
class TCallbackHandle : public TCommonObject {
 public:
  ORV_CLASS_NAME(TCallbackHandle)
  TCallbackHandle(TRef<TFileSource> source, TImageProvider provider);
  ~TCallbackHandle() override;

  const std::shared_ptr<const TImageProvider>& Provider() const { return m_provider; }

 private:
  TRef<TFileSource> m_source;
  std::shared_ptr<const TImageProvider> m_provider;
};

// A counted place streams come from by name: the disk, the disk through a name map, or a package.
// The accessor calls Open under Lock(); every stream Open returns is independent (its own file
// handle), so streams are read without any lock, on any one thread at a time.
class TFileSource : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TFileSource)
  TFileSource();
  ~TFileSource() override;

  // A stream of the named file, owned by the caller, or none when this source has no such name.
  // Called under Lock().
  virtual TObjectPtr<TStream> Open(std::u16string_view name) = 0;

  // The key under which pictures of this source are shared. The base ignores case (package names
  // match regardless of case); sources over the disk key on the file's exact path.
  virtual TWideString ImageKey(std::u16string_view name);

  // Serialises Open.
  std::mutex& Lock() { return m_lock; }
  // Unique in the process; drawn when the source is created.
  uint64_t Serial() const { return m_serial; }

  // Registers a provider; providers are asked in registration order before any file.
  std::unique_ptr<TCallbackHandle, TObjectFree> RegisterImageProvider(TImageProvider provider);
  // The first picture a provider makes for the name, or none.
  TRef<TPictureStore> AskProviders(std::u16string_view name);

  // Empty unless the show's rotation map sets it; set before the source is shared.
  const TOrientationHook& OrientationHook() const { return m_orientationHook; }
  void SetOrientationHook(TOrientationHook hook) { m_orientationHook = std::move(hook); }

 private:
  friend class TCallbackHandle;
  void Unregister(TCallbackHandle* handle);

  std::mutex m_lock;
  const uint64_t m_serial;
  TOrientationHook m_orientationHook;

  std::mutex m_providerLock;
  // Guarded by m_providerLock. Shared with calls in progress, so unregistering while another
  // thread asks the providers never frees a function that is running.
  std::vector<std::pair<TCallbackHandle*, std::shared_ptr<const TImageProvider>>> m_providers;
};

}  // namespace orv
