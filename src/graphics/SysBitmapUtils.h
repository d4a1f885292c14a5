#pragma once

#include <cstdint>

#include "graphics/Geometry.h"
#include "graphics/SysBitmap.h"

namespace orv {

// Pixel routines over row-pointer bitmaps (row 0 the top row). Each asserts the pixel size it
// works on. Progress goes through the destination's (or the bitmap's) progress event; when the
// event asks to stop, the routine returns at once with the destination partly written.

// 2:1 reduction for mip levels: destination pixel (x, y) is the 1-2-1 binomial filter (3 x 3,
// weights summing to 16, truncated) centred on source pixel (2x, 2y), edges clamped. The
// destination is normally ((w + 1) / 2) x ((h + 1) / 2) but any size works. 3- / 4-byte pixels.
void HalveBitmap24(const TSysBitmap& source, TSysBitmap& destination);
void HalveBitmap32(const TSysBitmap& source, TSysBitmap& destination);

// Bilinear resize in 16.16 fixed point, every channel alike (alpha included). The weights of a
// pixel sum to 65537, so a uniform picture stays uniform. 3- / 4-byte pixels.
void ResizeBilinear24(const TSysBitmap& source, TSysBitmap& destination);
void ResizeBilinear32(const TSysBitmap& source, TSysBitmap& destination);

// Within rect (clipped): each pixel but the last of a row becomes the mean of itself and its
// right neighbour, then each row but the last the mean of itself and the row below.
void SmoothHalfPixel32(TSysBitmap& bitmap, const TRect& rect);
void SmoothHalfPixel24(TSysBitmap& bitmap, const TRect& rect);

// Sets the alpha byte of every pixel of rect (clipped). 4-byte pixels.
void SetAlphaInRect(TSysBitmap& bitmap, const TRect& rect, uint8_t alpha);

// Makes a mask whose opacity is the brightness of source ("R8G8B8") in destination
// ("A8R8G8B8", same size): alpha = max(r, g, b) (at least 1); colours are scaled up to full
// brightness, or white when the whole picture is grey.
void MaskFromBrightness(const TSysBitmap& source, TSysBitmap& destination);
// True when every alpha is 0 or every alpha is 255 ("A8R8G8B8"). grey tells whether the pixels
// examined are all grey (channels pairwise closer than 3).
bool HasFlatAlpha(const TSysBitmap& bitmap, bool& grey);
// The second step of MaskFromBrightness, in place on an "A8R8G8B8" bitmap.
void AlphaFromBrightness(TSysBitmap& bitmap, bool grey);

// Blue, green and red become their mean; MakeDisabled also quarters alpha. Nothing happens for a
// null bitmap or one without 4-byte pixels.
void MakeGrey(TSysBitmap* bitmap);
void MakeDisabled(TSysBitmap* bitmap);

// Covers target with copies of patternRect of pattern, shifted by offset (reduced into the
// pattern size). Nothing happens for an empty pattern rectangle.
void TileBitmap(TSysBitmap& destination, const TSysBitmap& pattern, const TRect& target,
                TPoint offset, const TRect& patternRect);
// TileBitmap over target clipped to clip, the pattern staying aligned to target's corner.
void TileBitmapClipped(TSysBitmap& destination, const TSysBitmap& pattern, const TRect& target,
                       const TRect& clip, const TRect& patternRect);

// Blends sourceRect of source over destination at position (alpha over alpha, "A8R8G8B8"),
// clipped to both bitmaps like a copy.
void BlendRows(TSysBitmap& destination, TPoint position, const TSysBitmap& source,
               const TRect& sourceRect);

}  // namespace orv
