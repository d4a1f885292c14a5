#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"
#include "graphics/BitmapStore.h"
#include "package/FileSource.h"

namespace orv {

class TImage;

// A picture loader: the store of the picture in the stream, or none when the stream is not its
// kind of picture (the stream is then back where it was). Never raises.
using TImageLoaderFunc = TRef<TSysBitmapStore> (*)(TStream& stream, std::u16string_view name);

struct TImageLoader {
  TImageLoaderFunc Loader = nullptr;
  // Extensions with their dots, compared without regard to case.
  std::vector<std::string> Extensions;
};

// The registry starts with the picture container (".kagfx", ".bmp", ".dib", ".png", ".gif"), the
// BMP file (".bmp", ".dib") and the JPEG file (".jpg", ".jpeg", ".jpe", ".jfif"), in this order,
// when it is first used. Further loaders are appended during start-up only.
void RegisterImageLoader(TImageLoaderFunc loader, std::vector<std::string> extensions);
std::vector<TImageLoader> ImageLoaders();

// The text of a name from its last dot on ("" when it has none).
std::string NameExtension(std::u16string_view name);

// Offers the stream to the loaders in registration order, skipping those that do not list the
// name's extension (none skipped when the name has no extension); the first store wins. The
// orientation hook (may be empty) turns the store's levels. None when no loader reads it.
TRef<TBitmapStore> LoadImageStore(TStream& stream, std::u16string_view name,
                                  const TOrientationHook& orientation);
// The same with no orientation, wrapped in a picture.
std::unique_ptr<TImage> LoadImage(TStream& stream, std::u16string_view name);

// Makes OpenImage of the file accessor decode through these loaders. Called at start-up.
void InstallPictureDecoder();

// The rest of the stream in memory. Raises EStreamReadError when fewer bytes arrive than the
// stream reports, EStreamError when the rest is beyond what a picture file may be.
std::vector<uint8_t> ReadRestOfStream(TStream& stream);

}  // namespace orv
