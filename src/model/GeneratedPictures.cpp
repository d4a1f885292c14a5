/*
 * Resolves reserved-prefix names to generated pictures through a single prefix table, and builds
 * the "Mask: " picture, whose opacity comes from brightness. ProvideGeneratedPicture strips the
 * matched prefix and hands the rest to that row's generator. GenerateMask opens the named picture
 * through the host and passes it to MakeMaskPicture. Conversion progress goes to the load hook,
 * and a stop from the hook makes the result none.
 */
#include "model/GeneratedPictures.h"

#include <memory>

#include "graphics/BitmapFactory.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"
#include "graphics/SysBitmapUtils.h"
#include "model/OrvSlideHost.h"
#include "package/LoadHook.h"

namespace orv {

namespace {

// The parameter text is the name of the picture to mask.
TRef<TPictureStore> GenerateMask(TOrvSlideHost& host, std::u16string_view pictureName) {
  std::unique_ptr<TImage> picture = host.OpenPicture(pictureName);
  if (!picture) return nullptr;
  return MakeMaskPicture(*picture);
}

struct TGeneratorRow {
  std::u16string_view Prefix;
  // Null until the generator of that kind is built: the prefix then answers none.
  TPictureGenerator Generate;
};

// The one table of generated picture kinds; each kind is one row.
constexpr TGeneratorRow kGenerators[] = {
    {u"Button: ", nullptr},     {u"Shadow: ", nullptr},       {u"Text: ", nullptr},
    {u"Mask: ", &GenerateMask}, {u"PresetedMask: ", nullptr}, {u"PictureWithBorder: ", nullptr},
};

TRef<TPictureStore> StoreOf(std::unique_ptr<TImage> image) {
  if (!image) return nullptr;
  return image->StoreRef();
}

// The progress fraction is ignored; only the load hook's answer decides whether the bitmap routine
// goes on.
bool KeepConverting(float) {
  return CallLoadHook(nullptr);
}

}  // namespace

TRef<TPictureStore> ProvideGeneratedPicture(TOrvSlideHost& host, std::u16string_view name) {
  for (const TGeneratorRow& row : kGenerators) {
    if (!name.starts_with(row.Prefix)) continue;
    // A matched kind with no generator ends the search with none, and later rows are not tried.
    if (row.Generate == nullptr) return nullptr;
    return row.Generate(host, name.substr(row.Prefix.size()));
  }
  return nullptr;
}

TRef<TPictureStore> MakeMaskPicture(TImage& picture) {
  InitPixelRegistry();
  const TCommonPixelFormat& rgb = FormatR8G8B8();
  const TCommonPixelFormat& argb = FormatA8R8G8B8();
  const TBitmap& native = picture.GetMipLevel(0);
  // Pictures of other formats (16-bit decodes, grey) are read in the nearest of the two.
  const TCommonPixelFormat* format = &native.Format();
  // Formats are matched by address. A format with alpha is read as "A8R8G8B8" and any other as
  // "R8G8B8".
  if (format != &rgb && format != &argb) format = format->HasAlpha() ? &argb : &rgb;
  auto* source =
      dynamic_cast<TSysBitmap*>(&picture.GetMipLevel(0, format, &TSysBitmap::StaticClass()));
  if (source == nullptr) return nullptr;
  const int32_t w = source->Width(), h = source->Height();

  if (format == &rgb) {
    std::unique_ptr<TSysBitmap> mask = CreateSysBitmap(w, h, argb);
    mask->SetOnProgress(&KeepConverting);
    MaskFromBrightness(*source, *mask);
    // A stop during conversion leaves the mask partly written, so the hook is asked again and a
    // stop discards the mask.
    if (!CallLoadHook(nullptr)) return nullptr;
    mask->SetOnProgress(nullptr);
    return StoreOf(CreateImageFromBitmap(std::unique_ptr<TBitmap>(std::move(mask)), u"Mask"));
  }

  bool grey = false;
  // Alpha that varies is taken as a real mask, so the picture is returned as it is.
  if (!HasFlatAlpha(*source, grey)) return picture.StoreRef();
  const TProgressEvent progress = &KeepConverting;
  std::unique_ptr<TBitmap> copy =
      CreateConverted(*source, &argb, &TSysBitmap::StaticClass(), &progress);
  auto* mask = dynamic_cast<TSysBitmap*>(copy.get());
  if (mask == nullptr) return nullptr;
  AlphaFromBrightness(*mask, grey);
  if (!CallLoadHook(nullptr)) return nullptr;
  mask->SetOnProgress(nullptr);
  return StoreOf(CreateImageFromBitmap(std::move(copy), u"Mask"));
}

}  // namespace orv
