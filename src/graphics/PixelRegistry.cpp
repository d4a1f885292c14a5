/*
 * Keeps one process-wide registry, a hash list under a single mutex, that maps each format name to
 * its lone format object and each "src->dst" name pair to a converter. InitPixelRegistry must run
 * first: it creates the list, fills the standard-format table and registers dedicated converters,
 * and the lookups assert that it has. Formats are created on their first request; a converter is
 * built on first lookup when none is registered, choosing direct, bit-level or byte-level
 * conversion. FinalizePixelRegistry frees every held object and empties the standard table.
 */
#include "graphics/PixelRegistry.h"

#include <mutex>

#include "foundation/CommonException.h"
#include "foundation/HashList.h"

namespace orv {

namespace {

constexpr int32_t kRegistryBuckets = 251;

struct TRegistry {
  std::mutex Lock;
  // Guarded by Lock. Each key item holds its object as its first (and only) value.
  std::unique_ptr<THashList> Entries;
  TStandardFormats Standard;

  // The hash list does not free the objects its items hold; a process that ends without
  // FinalizePixelRegistry (a test, a job that returns early) still frees formats and converters.
  ~TRegistry() {
    if (Entries != nullptr) Entries->Clear(true);
  }
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

TWideString WideKey(std::string_view text) {
  // Format names are ASCII letters and digits; every byte becomes one code unit.
  TWideString key;
  key.reserve(text.size());
  // Casting through unsigned char keeps bytes above 127 from becoming negative code units.
  for (char c : text) key.push_back(static_cast<unsigned char>(c));
  return key;
}

TWideString ConverterKey(const TCommonPixelFormat& dst, const TCommonPixelFormat& src) {
  // Source first: dst B8G8R8 with src A8 gives "A8->B8G8R8". Format names and converter keys share
  // the one list.
  return WideKey(src.Name() + "->" + dst.Name());
}

const TCommonPixelFormat& GetPixelFormatLocked(TRegistry& r, std::string_view name) {
  ORV_ASSERT(r.Entries != nullptr, "Pixel format registry not initialised");
  bool added = false;
  TKeyItem& item = r.Entries->FindOrAdd(WideKey(name), added);
  // A new name gets its format in the same locked step, so every later lookup of that name finds
  // it as the item's first value.
  if (added) item.Add(new TCommonPixelFormat(std::string(name)));
  return *static_cast<const TCommonPixelFormat*>(item.First());
}

std::unique_ptr<TPixelConverter> NewConverter(const TCommonPixelFormat& dst,
                                              const TCommonPixelFormat& src) {
  // One object exists per name, so the same object means the same format.
  if (&dst == &src) return std::make_unique<TDirectConvertor>(dst);
  // A packed side needs bit-level work; otherwise every coloured or alpha component is whole
  // bytes.
  if (dst.IsPacked() || src.IsPacked()) return std::make_unique<TBitConvertor>(dst, src);
  return std::make_unique<TByteConvertor>(dst, src);
}

void RegisterConverterLocked(TRegistry& r, const TCommonPixelFormat& dst,
                             const TCommonPixelFormat& src,
                             std::unique_ptr<TPixelConverter> converter) {
  TKeyItem& item = r.Entries->FindOrAdd(ConverterKey(dst, src));
  // Any earlier converter for the pair is taken out of slot 0 and freed only after the new one is
  // stored.
  TCommonObject* previous = item.Extract(0);
  item.Put(0, converter.release());
  if (previous != nullptr) TObjectFree{}(previous);
}

}  // namespace

void InitPixelRegistry() {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  // A repeated call returns here without registering anything twice.
  if (r.Entries != nullptr) return;
  r.Entries = std::make_unique<THashList>(kRegistryBuckets);
  TStandardFormats& f = r.Standard;
  f.Y8 = &GetPixelFormatLocked(r, "Y8");
  f.A8 = &GetPixelFormatLocked(r, "A8");
  f.R8G8B8 = &GetPixelFormatLocked(r, "R8G8B8");
  f.A8R8G8B8 = &GetPixelFormatLocked(r, "A8R8G8B8");
  f.B8G8R8 = &GetPixelFormatLocked(r, "B8G8R8");
  f.A8B8G8R8 = &GetPixelFormatLocked(r, "A8B8G8R8");
  f.R5G6B5 = &GetPixelFormatLocked(r, "R5G6B5");
  f.X1R5G5B5 = &GetPixelFormatLocked(r, "X1R5G5B5");
  f.X8B8G8R8 = &GetPixelFormatLocked(r, "X8B8G8R8");

  // Registered up front, so GetConverter returns these for their pairs instead of building a
  // generic converter.
  RegisterConverterLocked(r, *f.B8G8R8, *f.A8, std::make_unique<TAYtoRGBConvertor>());
  RegisterConverterLocked(r, *f.R8G8B8, *f.A8, std::make_unique<TAYtoRGBConvertor>());
  RegisterConverterLocked(r, *f.B8G8R8, *f.Y8, std::make_unique<TAYtoRGBConvertor>());
  RegisterConverterLocked(r, *f.R8G8B8, *f.Y8, std::make_unique<TAYtoRGBConvertor>());
  RegisterConverterLocked(r, *f.A8B8G8R8, *f.B8G8R8, std::make_unique<TRGBToRGBA>());
  RegisterConverterLocked(r, *f.A8R8G8B8, *f.R8G8B8, std::make_unique<TRGBToRGBA>());
  RegisterConverterLocked(r, *f.B8G8R8, *f.A8B8G8R8, std::make_unique<TRGBAToRGB>());
  RegisterConverterLocked(r, *f.R8G8B8, *f.A8R8G8B8, std::make_unique<TRGBAToRGB>());
  RegisterConverterLocked(r, *f.R8G8B8, *f.R5G6B5, std::make_unique<TR5G6B5ToBGR8>());
  RegisterConverterLocked(r, *f.R8G8B8, *f.X1R5G5B5, std::make_unique<TX1R5G5B5ToBGR8>());
}

void FinalizePixelRegistry() {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  if (r.Entries == nullptr) return;
  // Frees every held format and converter, so references returned earlier by GetPixelFormat or
  // GetConverter must not be used after this.
  r.Entries->Clear(true);
  r.Entries.reset();
  r.Standard = TStandardFormats{};
}

const TCommonPixelFormat& GetPixelFormat(std::string_view name) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  return GetPixelFormatLocked(r, name);
}

const TPixelConverter& GetConverter(const TCommonPixelFormat& dst, const TCommonPixelFormat& src) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  ORV_ASSERT(r.Entries != nullptr, "Pixel format registry not initialised");
  const TWideString key = ConverterKey(dst, src);
  if (TKeyItem* item = r.Entries->Find(key))
    return *static_cast<const TPixelConverter*>(item->First());
  // Built before the key is added, so a converter that fails to build leaves no empty entry.
  std::unique_ptr<TPixelConverter> converter = NewConverter(dst, src);
  // The reference is taken before release, since the registry owns the converter once it is added.
  TPixelConverter& result = *converter;
  r.Entries->FindOrAdd(key).Add(converter.release());
  return result;
}

void RegisterConverter(const TCommonPixelFormat& dst, const TCommonPixelFormat& src,
                       std::unique_ptr<TPixelConverter> converter) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  ORV_ASSERT(r.Entries != nullptr, "Pixel format registry not initialised");
  ORV_ASSERT(converter != nullptr, "");
  RegisterConverterLocked(r, dst, src, std::move(converter));
}

// Read without the lock; the table is written only inside InitPixelRegistry and
// FinalizePixelRegistry.
const TStandardFormats& StandardFormats() {
  return Registry().Standard;
}

}  // namespace orv
