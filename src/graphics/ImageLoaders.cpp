/*
 * Keeps the process-wide list of picture loaders and tries them on a stream. LoadImageStore copies
 * the list under its lock and filters it by the name's extension. It then offers the stream to
 * each loader in turn, rewinding after each decline, and applies the orientation hook to the first
 * store returned. LoadImage wraps that store in a TImage, and TLoaderDecoder serves the same
 * lookup to the file accessor and logs failures. ReadRestOfStream is the bounded read loaders use
 * to take a whole file into memory.
 */
#include "graphics/ImageLoaders.h"

#include <mutex>

#include "foundation/Log.h"
#include "foundation/Utf8.h"
#include "graphics/BmpDecoder.h"
#include "graphics/GfxImage.h"
#include "graphics/Image.h"
#include "graphics/JpegImage.h"
#include "package/ImageHandle.h"

namespace orv {

namespace {

// A picture file larger than this is not read into memory: no show carries one, and the
// decoders could not hold its pixels within the size caps anyway.
constexpr int64_t kMaxPictureFileBytes = int64_t{512} << 20;

// Only a picture with both sides positive is accepted. A zero size, or any standard exception
// other than EAbort, rewinds the stream and declines.
TRef<TSysBitmapStore> LoadJpeg(TStream& stream, std::u16string_view name) {
  const int64_t start = stream.GetPosition();
  try {
    std::unique_ptr<TJpegImage> image = TJpegImage::LoadFromStream(stream);
    if (image->Width() > 0 && image->Height() > 0) {
      return MakeRef<TJpegBitmapStore>(TWideString(name), std::move(image));
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
  stream.SetPosition(start);
  return nullptr;
}

// Filled on first use, in the fixed order the loaders are tried; lives until the process ends.
struct TRegistry {
  // The container loader comes first, so a container named .bmp or .dib is read as a container
  // before the BMP loader sees it.
  TRegistry() {
    Loaders.reserve(8);
    Loaders.push_back({&LoadPictureContainer, {".kagfx", ".bmp", ".dib", ".png", ".gif"}});
    Loaders.push_back({&LoadBmpFile, {".bmp", ".dib"}});
    Loaders.push_back({&LoadJpeg, {".jpg", ".jpeg", ".jpe", ".jfif"}});
  }
  std::mutex Lock;
  std::vector<TImageLoader> Loaders;
};

TRegistry& Registry() {
  // A function-local static is initialised once, even under concurrent first calls.
  static TRegistry registry;
  return registry;
}

// Case is folded for ASCII letters only; all other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class TLoaderDecoder : public TPictureDecoder {
 public:
  TRef<TPictureStore> Decode(TStream& stream, std::u16string_view name,
                             const TOrientationHook& orientation) override {
    TRef<TBitmapStore> store = LoadImageStore(stream, name, orientation);
    if (!store) {
      GlobalLog().WriteLine("Picture \"" + WideToUTF8(name) + "\" could not be decoded");
    }
    return store;
  }
};

}  // namespace

void RegisterImageLoader(TImageLoaderFunc loader, std::vector<std::string> extensions) {
  TRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  registry.Loaders.push_back({loader, std::move(extensions)});
}

// Returns a copy, so loaders run without the lock held.
std::vector<TImageLoader> ImageLoaders() {
  TRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  return registry.Loaders;
}

std::string NameExtension(std::u16string_view name) {
  // The last dot anywhere in the name counts: "photo.v2.JPG" gives ".JPG" and "dir.d/file" gives
  // ".d/file".
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  return WideToUTF8(name.substr(dot));
}

TRef<TBitmapStore> LoadImageStore(TStream& stream, std::u16string_view name,
                                  const TOrientationHook& orientation) {
  const std::string extension = NameExtension(name);
  for (const TImageLoader& loader : ImageLoaders()) {
    // When no loader lists the extension, none is tried and the result is null.
    if (!extension.empty()) {
      bool listed = false;
      for (const std::string& candidate : loader.Extensions)
        listed |= EqualNoCase(candidate, extension);
      if (!listed) continue;
    }
    const int64_t start = stream.GetPosition();
    TRef<TSysBitmapStore> store;
    try {
      store = loader.Loader(stream, name);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // A loader that raises declines like one that returns none.
    }
    if (store) {
      store->ApplyOrientation(orientation);
      return store;
    }
    // The stream is rewound here as well, in case a loader left it moved.
    stream.SetPosition(start);
  }
  return nullptr;
}

std::unique_ptr<TImage> LoadImage(TStream& stream, std::u16string_view name) {
  TRef<TBitmapStore> store = LoadImageStore(stream, name, TOrientationHook{});
  if (!store) return nullptr;
  return std::make_unique<TImage>(std::move(store));
}

void InstallPictureDecoder() {
  // The decoder is static, so the pointer handed to SetPictureDecoder stays valid for the rest of
  // the process.
  static TLoaderDecoder decoder;
  SetPictureDecoder(&decoder);
}

std::vector<uint8_t> ReadRestOfStream(TStream& stream) {
  const int64_t size = stream.GetSize();
  const int64_t position = stream.GetPosition();
  std::vector<uint8_t> bytes;
  // A negative size means the stream cannot report its length, so it is read in 64 KiB pieces
  // until Read returns 0. When the length is known, rest is 0 if the position is already at or
  // past the end.
  if (size >= 0) {
    const int64_t rest = size > position ? size - position : 0;
    if (rest > kMaxPictureFileBytes) throw EStreamError("Picture file too large");
    bytes.resize(size_t(rest));
    if (rest > 0) stream.ReadExact(bytes.data(), bytes.size());
    return bytes;
  }
  uint8_t buffer[65536];
  size_t got;
  while ((got = stream.Read(buffer, sizeof buffer)) > 0) {
    // This is checked before appending, so the buffer never grows past the cap.
    if (int64_t(bytes.size() + got) > kMaxPictureFileBytes) {
      throw EStreamError("Picture file too large");
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

}  // namespace orv
