#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "graphics/BitmapStore.h"

namespace orv {

class TDirectBitmap;

// Decodes the BMP inside a picture container: a 40-byte or longer information header; 1-, 4- and
// 8-bit pictures (RLE8 and RLE4 too) through their colour table into "R8G8B8"; 16-bit pictures
// kept as "X1R5G5B5" or "R5G6B5" (bit-field masks with another green mask are refused); 24-bit as
// "R8G8B8"; 32-bit as "A8R8G8B8" with the alpha as stored. Rows are taken from the file top row
// first whatever order the file keeps. Null for anything it refuses, including rows or runs that
// leave the data or the picture, and sizes beyond the picture caps.
std::unique_ptr<TDirectBitmap> DecodeBmpPayload(std::span<const uint8_t> data);

// Decodes a BMP file: the 40-byte information header (and the longer ones that current tools
// write, through their core fields and masks) or the 12-byte core header; any bit-field masks;
// RLE8 and RLE4. Pictures of 16 bits or fewer are expanded to 24 bits (colour table lookup; mask
// channels widened by repeating their bits, so full scale stays full scale); 32-bit pictures keep
// their alpha unless every alpha byte is 0, which means opaque. The result is a device bitmap in
// "R8G8B8" or "A8R8G8B8"; null for anything it refuses. Pixel data shorter than the picture
// leaves the missing rows black.
std::unique_ptr<TBitmap> DecodeBmpFile(std::span<const uint8_t> data);

// The registry's BMP file loader: a TWrapperBitmapStore owning the decoded bitmap, or none (the
// stream back where it was).
TRef<TSysBitmapStore> LoadBmpFile(TStream& stream, std::u16string_view name);

}  // namespace orv
