#pragma once

#include <memory>
#include <string_view>

#include "graphics/Convertor.h"
#include "graphics/PixelFormat.h"

namespace orv {

// The process-wide registry of pixel formats and converters. Formats are keyed by name,
// converters by "<source>-><destination>". Lookup-or-create runs under one lock, so a key is
// created and registered once even when two threads ask for it first at the same moment. The
// registry owns every object in it; they live until FinalizePixelRegistry.

// Creates the registry, the nine standard formats (in the order "Y8", "A8", "R8G8B8",
// "A8R8G8B8", "B8G8R8", "A8B8G8R8", "R5G6B5", "X1R5G5B5", "X8B8G8R8") and the specific
// converters. Called by InitGraphics.
void InitPixelRegistry();
// Frees every format and converter. Called by FinalizeGraphics, after all bitmaps are gone.
void FinalizePixelRegistry();

// The format of that name, created from the name on first request. Never fails.
const TCommonPixelFormat& GetPixelFormat(std::string_view name);
// The converter from src to dst, created on first request: a byte move for the same format, the
// bit converter when either side is bit-packed, else the byte shuffle.
const TPixelConverter& GetConverter(const TCommonPixelFormat& dst, const TCommonPixelFormat& src);
// Installs converter for the pair, replacing (and freeing) any converter already there. Only
// while no other thread converts with the replaced one.
void RegisterConverter(const TCommonPixelFormat& dst, const TCommonPixelFormat& src,
                       std::unique_ptr<TPixelConverter> converter);

// The standard formats, valid between InitPixelRegistry and FinalizePixelRegistry.
struct TStandardFormats {
  const TCommonPixelFormat* Y8 = nullptr;
  const TCommonPixelFormat* A8 = nullptr;
  const TCommonPixelFormat* R8G8B8 = nullptr;
  const TCommonPixelFormat* A8R8G8B8 = nullptr;
  const TCommonPixelFormat* B8G8R8 = nullptr;
  const TCommonPixelFormat* A8B8G8R8 = nullptr;
  const TCommonPixelFormat* R5G6B5 = nullptr;
  const TCommonPixelFormat* X1R5G5B5 = nullptr;
  const TCommonPixelFormat* X8B8G8R8 = nullptr;
};
const TStandardFormats& StandardFormats();

inline const TCommonPixelFormat& FormatY8() {
  return *StandardFormats().Y8;
}
inline const TCommonPixelFormat& FormatA8() {
  return *StandardFormats().A8;
}
inline const TCommonPixelFormat& FormatR8G8B8() {
  return *StandardFormats().R8G8B8;
}
inline const TCommonPixelFormat& FormatA8R8G8B8() {
  return *StandardFormats().A8R8G8B8;
}
inline const TCommonPixelFormat& FormatB8G8R8() {
  return *StandardFormats().B8G8R8;
}
inline const TCommonPixelFormat& FormatA8B8G8R8() {
  return *StandardFormats().A8B8G8R8;
}
inline const TCommonPixelFormat& FormatR5G6B5() {
  return *StandardFormats().R5G6B5;
}
inline const TCommonPixelFormat& FormatX1R5G5B5() {
  return *StandardFormats().X1R5G5B5;
}
inline const TCommonPixelFormat& FormatX8B8G8R8() {
  return *StandardFormats().X8B8G8R8;
}

}  // namespace orv
