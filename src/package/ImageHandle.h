#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"
#include "package/FileAccessor.h"
#include "package/PictureStore.h"

namespace orv {

// Decodes a picture stream into a store. Installed once by the imaging subsystem; tests install
// fakes. Called from loader threads and the main thread at once, never under the registry lock.
class TPictureDecoder {
 public:
  virtual ~TPictureDecoder() = default;
  // The decoded picture, turned as `orientation` says for `name`; none when the bytes are not a
  // picture it can read. Stream errors may propagate.
  virtual TRef<TPictureStore> Decode(TStream& stream, std::u16string_view name,
                                     const TOrientationHook& orientation) = 0;
};

// Paints the placeholder that stands for a picture that could not be had: four lines of text in
// the default font, in two colours, scaled by a factor. Installed by the text subsystem.
class TPlaceholderPainter {
 public:
  virtual ~TPlaceholderPainter() = default;
  virtual TRef<TPictureStore> Paint(const std::array<TWideString, 4>& lines, uint32_t firstColour,
                                    uint32_t secondColour, float factor) = 0;
};

// Both borrowed: they must outlive every OpenImage. Null uninstalls.
void SetPictureDecoder(TPictureDecoder* decoder);
void SetPlaceholderPainter(TPlaceholderPainter* painter);

enum class TPlaceholderReason { NotFound, LoadError };
// Colours (alpha in bits 24-31, then red, green, blue) and factor of the placeholder.
inline constexpr uint32_t kPlaceholderYellow = 0xFFFFFF00u;
inline constexpr uint32_t kPlaceholderBlue = 0xFF0000FFu;
inline constexpr float kPlaceholderFactor = 0.25f;
// "Image not Found:" or "Image load Error:", the file part of the name, "Path:", the folder part.
std::array<TWideString, 4> PlaceholderLines(TPlaceholderReason reason, std::u16string_view name);

// One decoded picture of one name from one source, shared by every image object on it. The store
// is loaded once, under the handle's lock; a failed load is not tried again while the handle
// lives. Handles are found and released only under the registry's lock.
class TImageHandle : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TImageHandle)
  TImageHandle(TWideString key, uint64_t sourceSerial);

  const TWideString& Key() const { return m_key; }
  uint64_t SourceSerial() const { return m_sourceSerial; }
  // The picture, loaded on the first call: a provider of the source, else the decoded stream of
  // the name, else the placeholder. Later calls (from any thread) wait for the first and share
  // its result. None when there is neither a picture nor a placeholder.
  TRef<TPictureStore> EnsureLoaded(TFileSource& source, std::u16string_view name);
  // How many loads were started: 1, unless an error escaped the decoder and a later request
  // tried again.
  int LoadCount();

 protected:
  void ReleaseResources() override;

 private:
  const TWideString m_key;
  const uint64_t m_sourceSerial;
  std::mutex m_lock;
  // Guarded by m_lock.
  TRef<TPictureStore> m_store;
  bool m_loadAttempted = false;
  int m_loadCount = 0;
};

namespace accessor {

// The accessor's image object: the picture of a handle, owned by the caller (a slide object, a
// button, a cache item). Not the slide object of the model that shares its name. Releasing it
// gives up its share of the handle; the last one frees the decoded picture.
class TOrvImage : public TCommonObject {
 public:
  ORV_CLASS_NAME(TOrvImage)
  TOrvImage(TRef<TImageHandle> handle, TRef<TPictureStore> store);
  ~TOrvImage() override;

  TPictureStore& Store() const { return *m_store; }
  const TRef<TPictureStore>& StoreRef() const { return m_store; }
  TImageHandle& Handle() const { return *m_handle; }

  // Another image object on the same handle.
  TObjectPtr<TOrvImage> Clone() const;

 private:
  TRef<TImageHandle> m_handle;
  TRef<TPictureStore> m_store;
};

}  // namespace accessor

// The shared picture of a name: from a provider of the source, else decoded from the source's
// stream, else the placeholder. None only when not even a placeholder can be painted. Pictures of
// one source are shared by the source's image key (case-insensitive in packages, the exact file on
// disk). The caller owns the returned object.
TObjectPtr<accessor::TOrvImage> OpenImage(TFileAccessor& accessor, std::u16string_view name);

// Handles alive in the process.
int64_t LivingImageHandleCount();

}  // namespace orv
