#pragma once

#include <cstdint>
#include <memory>

#include "graphics/Bitmap.h"

namespace orv {

class TSysBitmap;

// A bitmap factory: makes a new bitmap of the given size, format and class (null: any class the
// factory prefers), with the progress event set and, when source is given, source's pixels
// copied in. Returns null when it does not serve the request.
using TCreateBitmapFunc = std::unique_ptr<TBitmap> (*)(int32_t width, int32_t height,
                                                       const TCommonPixelFormat& format,
                                                       const TProgressEvent& onProgress,
                                                       const TBitmap* source,
                                                       const TBitmapClass* requestedClass);

// The process-wide factory hook. Each bitmap module installs its factory at start, keeps the one
// it found to pass requests on to, and puts it back when it finalises. Installed and removed only
// by InitGraphics and FinalizeGraphics, before and after any other thread runs.
TCreateBitmapFunc InstallCreateBitmap(TCreateBitmapFunc factory);
std::unique_ptr<TBitmap> CreateBitmap(int32_t width, int32_t height,
                                      const TCommonPixelFormat& format,
                                      const TProgressEvent& onProgress, const TBitmap* source,
                                      const TBitmapClass* requestedClass);

// A new bitmap with rows in memory (in practice a TSysDirectWrapper). Fails an assertion when
// the factory does not give a TSysBitmap.
std::unique_ptr<TSysBitmap> CreateSysBitmap(int32_t width, int32_t height,
                                            const TCommonPixelFormat& format);

// A copy of bitmap in format (null: its own) and requestedClass, with onProgress (null: the
// bitmap's own). Null when no factory serves the class.
std::unique_ptr<TBitmap> CreateConverted(const TBitmap& bitmap, const TCommonPixelFormat* format,
                                         const TBitmapClass* requestedClass,
                                         const TProgressEvent* onProgress);

// Starts the imaging modules in their fixed order: the pixel-format registry with its standard
// formats and converters, then the bitmap factories (owned-row bitmaps, row-pointer bitmaps,
// device bitmaps). FinalizeGraphics undoes it in the reverse order. Called once by the program's
// entry (and the test main) before any other thread starts.
void InitGraphics();
void FinalizeGraphics();
bool GraphicsInitialized();

}  // namespace orv
