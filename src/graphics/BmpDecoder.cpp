/*
 * Reads BMP headers into one THeader and turns the pixel data into a bitmap along two paths.
 * DecodeBmpPayload serves a BMP held inside a picture container and keeps 16- and 32-bit pixels in
 * their stored layout. DecodeBmpFile serves a standalone file and expands every picture to 24 or
 * 32 bits. Both read the file header, then the information header (only the file path also takes
 * the 12-byte core header), check the size caps, and place rows through PictureRow so the top row
 * comes first. Each path has its own run-length expander: packed rows for the payload, one index
 * per pixel for the file.
 */
#include "graphics/BmpDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/DirectBitmap.h"
#include "graphics/FastDIB.h"
#include "graphics/ImageLoaders.h"
#include "graphics/PictureLimits.h"
#include "graphics/PixelRegistry.h"

namespace orv {

namespace {

// Sizes of the 14-byte file header and of the two information header layouts; the information
// header starts right after the file header.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;

// Compression codes the decoders understand; any other code is refused by the format checks of
// each path.
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3 };

// Little-endian reads; the caller must have checked with Has that the bytes exist.
uint16_t Get16(std::span<const uint8_t> d, size_t at) {
  return uint16_t(d[at] | (d[at + 1] << 8));
}
uint32_t Get32(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) |
         (uint32_t(d[at + 3]) << 24);
}
// True when count bytes from at lie inside d; at is compared first so d.size() - at cannot wrap:
// size 10 and at 12 fail instead of yielding a huge remainder.
bool Has(std::span<const uint8_t> d, uint64_t at, uint64_t count) {
  return at <= d.size() && count <= d.size() - at;
}

// What both decoders read from the headers.
struct THeader {
  uint32_t PixelOffset = 0;
  uint32_t HeaderSize = 0;
  int64_t Width = 0;
  int64_t Height = 0;  // negative: top row first
  uint32_t Planes = 0;
  uint32_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t ImageSize = 0;
  uint32_t ColoursUsed = 0;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool HasMasks = false;
  bool Core = false;  // 12-byte header with 3-byte colour entries

  int64_t AbsHeight() const { return Height < 0 ? -Height : Height; }
  // Stored row length padded to 4 bytes: 24 bits at width 5 give 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes, while RowBytes gives (120 + 7) / 8 = 15 bytes of real pixels.
  uint64_t Stride() const { return ((uint64_t(BitCount) * uint64_t(Width) + 31) / 32) * 4; }
  uint64_t RowBytes() const { return (uint64_t(BitCount) * uint64_t(Width) + 7) / 8; }
  // Row of the picture (0 = top) that the file's r-th stored row is.
  int32_t PictureRow(int64_t r) const { return int32_t(Height > 0 ? AbsHeight() - 1 - r : r); }
};

// Needs 18 bytes so the information header's size field, at offset 14, is read together with the
// file header.
bool ReadFileHeader(std::span<const uint8_t> d, THeader& h) {
  if (!Has(d, 0, kFileHeaderSize + 4)) return false;
  if (d[0] != 'B' || d[1] != 'M') return false;
  h.PixelOffset = Get32(d, 10);
  h.HeaderSize = Get32(d, 14);
  return true;
}

bool ReadInfoHeader(std::span<const uint8_t> d, THeader& h) {
  if (h.HeaderSize < kInfoHeaderSize || !Has(d, kFileHeaderSize, kInfoHeaderSize)) return false;
  // Width and height pass through int32_t so a stored 0xFFFFFF9C becomes -100: a negative height
  // marks rows stored top first.
  h.Width = int32_t(Get32(d, 18));
  h.Height = int32_t(Get32(d, 22));
  h.Planes = Get16(d, 26);
  h.BitCount = Get16(d, 28);
  h.Compression = Get32(d, 30);
  h.ImageSize = Get32(d, 34);
  h.ColoursUsed = Get32(d, 46);
  // Bit-field masks follow a 40-byte header and sit at the same place inside the longer ones.
  if (h.Compression == kBiBitfields && Has(d, kFileHeaderSize + kInfoHeaderSize, 12)) {
    for (int i = 0; i < 3; ++i) h.Masks[i] = Get32(d, kFileHeaderSize + kInfoHeaderSize + 4 * i);
    h.HasMasks = true;
    // The alpha mask is read only when the header is at least 56 bytes long and the data holds it.
    if (h.HeaderSize >= kInfoHeaderSize + 16 && Has(d, kFileHeaderSize + kInfoHeaderSize, 16)) {
      h.Masks[3] = Get32(d, kFileHeaderSize + kInfoHeaderSize + 12);
    }
  }
  return true;
}

bool SizeAllowed(const THeader& h) {
  return PictureSizeAllowed(h.Width, h.AbsHeight());
}

// The colour table as blue, green, red; entries the file lacks are black.
std::array<TFColor, 256> ReadPalette(std::span<const uint8_t> d, const THeader& h) {
  std::array<TFColor, 256> palette{};
  // A 4-bit picture has full = 16; a ColoursUsed of 0, or above full, falls back to full, so the
  // table never holds more entries than the bit count can index.
  const uint32_t full = 1u << std::min<uint32_t>(h.BitCount, 8);
  const uint32_t count = h.ColoursUsed == 0 || h.ColoursUsed > full ? full : h.ColoursUsed;
  // The table follows the information header; core entries are 3 bytes, others 4 with the fourth
  // byte ignored.
  const uint64_t start = kFileHeaderSize + uint64_t(h.HeaderSize);
  const uint64_t entry = h.Core ? 3 : 4;
  for (uint32_t i = 0; i < count && i < 256; ++i) {
    const uint64_t at = start + i * entry;
    // A table cut by the end of the data stops here, leaving the remaining entries black.
    if (!Has(d, at, 3)) break;
    palette[i] = TFColor{d[at], d[at + 1], d[at + 2]};
  }
  return palette;
}

// Index of pixel x in a packed row of 1, 4 or 8 bits (most significant bits first).
inline uint8_t PackedIndex(const uint8_t* row, int64_t x, uint32_t bits) {
  // For 1 bit, x = 10 reads byte 1 at bit 7 - 2 = 5; for 4 bits, even x takes the high nibble and
  // odd x the low one.
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) != 0 ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

// Run-length data of the container payload, decoded into the packed rows of an uncompressed
// picture (|height| x stride bytes). Anything that would write outside that buffer, or literal
// data cut by the end of the file, refuses the picture.
bool DecodeRleToStride(std::span<const uint8_t> d, const THeader& h, std::vector<uint8_t>& out) {
  const uint64_t stride = h.Stride();
  // The buffer starts zeroed, so pixels the runs never reach read as index 0.
  out.assign(size_t(stride * uint64_t(h.AbsHeight())), 0);
  const bool rle4 = h.Compression == kBiRle4;
  // Positions are in pixels; for RLE4 two pixels share a byte.
  const uint64_t units = rle4 ? uint64_t(out.size()) * 2 : uint64_t(out.size());
  auto put = [&](uint64_t x, uint64_t y, uint8_t index) {
    // An RLE4 row spans stride * 2 nibbles; the position is linear, so at >= units is the only
    // bound, and the nibble sits in byte at >> 1, high for even positions.
    const uint64_t at = y * (rle4 ? stride * 2 : stride) + x;
    if (at >= units) return false;
    if (!rle4) {
      out[size_t(at)] = index;
    } else if ((at & 1) == 0) {
      out[size_t(at >> 1)] = uint8_t((out[size_t(at >> 1)] & 0x0F) | (index << 4));
    } else {
      out[size_t(at >> 1)] = uint8_t((out[size_t(at >> 1)] & 0xF0) | (index & 0x0F));
    }
    return true;
  };
  uint64_t pos = h.PixelOffset;
  uint64_t x = 0;
  uint64_t y = 0;
  // Fewer than two bytes left ends decoding as success with the rest still 0.
  while (Has(d, pos, 2)) {
    const uint8_t n = d[pos];
    const uint8_t v = d[pos + 1];
    pos += 2;
    // An encoded run of n pixels of v; for RLE4 the two nibbles of v alternate, high first.
    if (n > 0) {
      for (uint32_t k = 0; k < n; ++k) {
        const uint8_t index = rle4 ? ((k & 1) == 0 ? v >> 4 : v & 15) : v;
        if (!put(x + k, y, index)) return false;
      }
      x += n;
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      if (!Has(d, pos, 2)) return false;
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
    } else {
      // Literals are padded to an even byte count: RLE8 v = 3 uses 3 bytes and advances pos by 4;
      // RLE4 v = 5 packs into 3 bytes and also advances 4.
      const uint64_t bytes = rle4 ? (uint64_t(v) + 1) / 2 : v;
      if (!Has(d, pos, bytes)) return false;
      for (uint32_t k = 0; k < v; ++k) {
        const uint8_t b = d[size_t(pos + (rle4 ? k / 2 : k))];
        const uint8_t index = rle4 ? ((k & 1) == 0 ? b >> 4 : b & 15) : b;
        if (!put(x + k, y, index)) return false;
      }
      x += v;
      pos += (bytes + 1) & ~uint64_t{1};
    }
  }
  return true;
}

// The payload's target format, or null when bit count and compression do not pair up; 16-bit
// bit-field pictures are told apart by the green mask alone.
const TCommonPixelFormat* PayloadFormat(std::span<const uint8_t> d, const THeader& h) {
  switch (h.BitCount) {
    case 1:
    case 4:
    case 8:
      // Palette pictures all expand to R8G8B8; a run-length code is accepted only at its own bit
      // count.
      if (h.Compression == kBiRgb || (h.BitCount == 8 && h.Compression == kBiRle8) ||
          (h.BitCount == 4 && h.Compression == kBiRle4)) {
        return &FormatR8G8B8();
      }
      return nullptr;
    case 16:
      if (h.Compression == kBiRgb) return &FormatX1R5G5B5();
      if (h.Compression == kBiBitfields) {
        if (!Has(d, kFileHeaderSize + kInfoHeaderSize, 12)) return nullptr;
        const uint32_t green = Get32(d, kFileHeaderSize + kInfoHeaderSize + 4);
        if (green == 0x3E0) return &FormatX1R5G5B5();
        if (green == 0x7E0) return &FormatR5G6B5();
      }
      return nullptr;
    case 24:
      return h.Compression == kBiRgb ? &FormatR8G8B8() : nullptr;
    case 32:
      // 32-bit pixels, masked or not, stay as stored bytes, so no mask is applied on this path.
      return h.Compression == kBiRgb || h.Compression == kBiBitfields ? &FormatA8R8G8B8() : nullptr;
    default:
      return nullptr;
  }
}

// Widens a channel of `bits` bits to 8 by repeating its bits (31 of 5 bits becomes 255); wider
// channels keep their top 8 bits.
inline uint8_t WidenChannel(uint32_t value, int bits) {
  // A channel of no bits (mask 0) yields 0.
  if (bits <= 0) return 0;
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  uint32_t result = 0;
  // Copies of the value are laid from the top bit down until 8 bits are filled: 5-bit 31 gives 31
  // << 3 = 248, then 31 >> 2 = 7, so 255; 6-bit 63 gives 252 | 3 = 255.
  for (int shift = 8 - bits; shift > -bits; shift -= bits) {
    result |= shift >= 0 ? value << shift : value >> -shift;
  }
  return uint8_t(result);
}

struct TMaskChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  // Shift is the lowest set bit and Bits the number of set bits: mask 0x7C00 gives shift 10 and 5
  // bits.
  explicit TMaskChannel(uint32_t mask) : Mask(mask) {
    if (mask != 0) {
      Shift = std::countr_zero(mask);
      Bits = std::popcount(mask);
    }
  }
  uint8_t Extract(uint32_t pixel) const { return WidenChannel((pixel & Mask) >> Shift, Bits); }
};

// The file loader's run-length decoding into one index per pixel (width x |height|). A run or a
// delta that leaves its stored row or the picture refuses the picture; data that ends early
// leaves the rest 0.
bool DecodeRleToIndices(std::span<const uint8_t> d, const THeader& h, std::vector<uint8_t>& out) {
  const uint64_t width = uint64_t(h.Width);
  const uint64_t height = uint64_t(h.AbsHeight());
  out.assign(size_t(width * height), 0);
  const bool rle4 = h.Compression == kBiRle4;
  uint64_t pos = h.PixelOffset;
  uint64_t x = 0;
  uint64_t y = 0;
  // Encoders may run a row on into its padding (up to the stored row length); pixels there are
  // dropped. A run beyond the padding is damage.
  const uint64_t rowUnits = rle4 ? h.Stride() * 2 : h.Stride();
  // A run fits when its row exists and it ends within the stored row: RLE8 at width 5 has stride
  // 8, so a run may reach x = 8, with the three padding pixels dropped by put.
  auto fits = [&](uint64_t count) { return y < height && x + count <= rowUnits; };
  auto put = [&](uint64_t px, uint8_t index) {
    if (px < width) out[size_t(y * width + px)] = index;
  };
  while (Has(d, pos, 2)) {
    const uint8_t n = d[pos];
    const uint8_t v = d[pos + 1];
    pos += 2;
    if (n > 0) {
      if (!fits(n)) return false;
      for (uint32_t k = 0; k < n; ++k) put(x + k, rle4 ? ((k & 1) == 0 ? v >> 4 : v & 15) : v);
      x += n;
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      // A delta or literal cut by the end of the data ends decoding as success here, whereas the
      // payload decoder refuses it.
      if (!Has(d, pos, 2)) return true;
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
      // y may equal the height after a delta; only a run that follows is refused.
      if (x > rowUnits || y > height) return false;
    } else {
      const uint64_t bytes = rle4 ? (uint64_t(v) + 1) / 2 : v;
      if (!Has(d, pos, bytes)) return true;
      if (!fits(v)) return false;
      for (uint32_t k = 0; k < v; ++k) {
        const uint8_t b = d[size_t(pos + (rle4 ? k / 2 : k))];
        put(x + k, rle4 ? ((k & 1) == 0 ? b >> 4 : b & 15) : b);
      }
      x += v;
      pos += (bytes + 1) & ~uint64_t{1};
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TDirectBitmap> DecodeBmpPayload(std::span<const uint8_t> d) {
  THeader h;
  if (!ReadFileHeader(d, h) || !ReadInfoHeader(d, h)) return nullptr;
  // Width must be positive, height non-zero of either sign and planes 1; remaining compression
  // checks are left to PayloadFormat.
  const bool valid = (h.BitCount != 0 || h.Compression == 4 || h.Compression == 5) && h.Width > 0 &&
                     h.Height != 0 && h.Planes == 1 && h.Compression < 6;
  if (!valid || !SizeAllowed(h)) return nullptr;
  const TCommonPixelFormat* format = PayloadFormat(d, h);
  if (format == nullptr) return nullptr;

  const uint64_t stride = h.Stride();
  const int64_t height = h.AbsHeight();
  // Where row r of the file's order starts: in the file, or in the expanded run-length buffer.
  std::span<const uint8_t> rows = d;
  uint64_t rowsStart = h.PixelOffset;
  std::vector<uint8_t> expanded;
  // Run-length data is expanded first, so the row loops below read the same stride layout from
  // either source.
  if (h.Compression == kBiRle8 || h.Compression == kBiRle4) {
    if (!DecodeRleToStride(d, h, expanded)) return nullptr;
    rows = expanded;
    rowsStart = 0;
  }
  const uint64_t rowBytes = h.RowBytes();
  // Every row is checked before the bitmap is made, so a file cut short is refused whole rather
  // than half copied.
  for (int64_t r = 0; r < height; ++r) {
    if (!Has(rows, rowsStart + uint64_t(r) * stride, rowBytes)) return nullptr;
  }

  auto bitmap = std::make_unique<TDirectBitmap>(int32_t(h.Width), format, int32_t(height));
  const std::array<TFColor, 256> palette =
      h.BitCount <= 8 ? ReadPalette(d, h) : std::array<TFColor, 256>{};
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* source = rows.data() + rowsStart + uint64_t(r) * stride;
    // PictureRow flips bottom-up files: with height 3, stored row 0 lands on picture row 2.
    uint8_t* target = bitmap->ScanLine(h.PictureRow(r));
    if (h.BitCount <= 8) {
      // Palette indices expand into R8G8B8 triples; wider pixels are copied byte for byte in their
      // stored layout.
      auto* pixels = reinterpret_cast<TFColor*>(target);
      for (int64_t x = 0; x < h.Width; ++x) pixels[x] = palette[PackedIndex(source, x, h.BitCount)];
    } else {
      std::memcpy(target, source, size_t(rowBytes));
    }
  }
  return bitmap;
}

std::unique_ptr<TBitmap> DecodeBmpFile(std::span<const uint8_t> d) {
  THeader h;
  if (!ReadFileHeader(d, h)) return nullptr;
  // The core header holds 16-bit unsigned width and height, so such pictures are always bottom-up,
  // and it has no compression field.
  if (h.HeaderSize == kCoreHeaderSize) {
    if (!Has(d, kFileHeaderSize, kCoreHeaderSize)) return nullptr;
    h.Core = true;
    h.Width = Get16(d, 18);
    h.Height = Get16(d, 20);
    h.Planes = Get16(d, 22);
    h.BitCount = Get16(d, 24);
    h.Compression = kBiRgb;
  } else if (!ReadInfoHeader(d, h)) {
    return nullptr;
  }
  if (h.Width <= 0 || h.Height == 0 || h.Planes != 1 || !SizeAllowed(h)) return nullptr;
  switch (h.BitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      break;
    case 16:
    case 32:
      // Bit-field compression needs masks, which ReadInfoHeader sets only when the 12 bytes after
      // the 40-byte header exist.
      if (h.Compression == kBiBitfields && !h.HasMasks) return nullptr;
      break;
    default:
      return nullptr;
  }
  const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
  const bool compressionFits =
      h.Compression == kBiRgb || (h.Compression == kBiRle8 && h.BitCount == 8) ||
      (h.Compression == kBiRle4 && h.BitCount == 4) ||
      (h.Compression == kBiBitfields && (h.BitCount == 16 || h.BitCount == 32));
  // The offset must lie inside the data, which keeps d.size() - PixelOffset positive for the copy
  // below.
  if (!compressionFits || h.PixelOffset >= d.size()) return nullptr;

  const int32_t width = int32_t(h.Width);
  const int32_t height = int32_t(h.AbsHeight());
  const uint64_t stride = h.Stride();
  const uint64_t rowBytes = h.RowBytes();

  // The raw rows in file order, never more than the picture holds nor more than the file has;
  // rows the file lacks stay 0.
  std::vector<uint8_t> raw;
  std::vector<uint8_t> indices;
  if (rle) {
    if (!DecodeRleToIndices(d, h, indices)) return nullptr;
  } else {
    raw.assign(size_t(stride * uint64_t(height)), 0);
    // Copies at most the buffer, the bytes after the offset and a non-zero ImageSize: stride 16,
    // height 10 and 100 bytes left fill stored rows 0 to 5 and part of row 6, the rest stays
    // black; in a bottom-up file those are the top rows.
    uint64_t count = std::min<uint64_t>(raw.size(), d.size() - h.PixelOffset);
    if (h.ImageSize != 0) count = std::min<uint64_t>(count, h.ImageSize);
    std::memcpy(raw.data(), d.data() + h.PixelOffset, size_t(count));
  }

  // Only 32-bit pictures keep a fourth channel; all others become 24-bit.
  const int32_t outBits = h.BitCount == 32 ? 32 : 24;
  auto dib = std::make_unique<TFastDIB>(width, height, outBits);
  if (h.BitCount <= 8) {
    const std::array<TFColor, 256> palette = ReadPalette(d, h);
    for (int64_t r = 0; r < height; ++r) {
      auto* out = reinterpret_cast<TFColor*>(dib->ScanLine(h.PictureRow(r)));
      if (rle) {
        const uint8_t* row = indices.data() + size_t(r) * size_t(width);
        for (int32_t x = 0; x < width; ++x) out[x] = palette[row[x]];
      } else {
        const uint8_t* row = raw.data() + size_t(r) * stride;
        for (int32_t x = 0; x < width; ++x) out[x] = palette[PackedIndex(row, x, h.BitCount)];
      }
    }
  } else if (h.BitCount == 24) {
    for (int64_t r = 0; r < height; ++r) {
      std::memcpy(dib->ScanLine(h.PictureRow(r)), raw.data() + size_t(r) * stride,
                  size_t(rowBytes));
    }
  } else if (h.BitCount == 16) {
    // Without masks a 16-bit pixel is read as 5 bits each of red, green and blue.
    const uint32_t red = h.HasMasks ? h.Masks[0] : 0x7C00;
    const uint32_t green = h.HasMasks ? h.Masks[1] : 0x03E0;
    const uint32_t blue = h.HasMasks ? h.Masks[2] : 0x001F;
    const TMaskChannel r(red), g(green), b(blue);
    for (int64_t row = 0; row < height; ++row) {
      const uint8_t* in = raw.data() + size_t(row) * stride;
      auto* out = reinterpret_cast<TFColor*>(dib->ScanLine(h.PictureRow(row)));
      for (int32_t x = 0; x < width; ++x) {
        // Pixels are little-endian; TFColor takes blue first.
        const uint32_t pixel = uint32_t(in[2 * x]) | (uint32_t(in[2 * x + 1]) << 8);
        out[x] = TFColor{b.Extract(pixel), g.Extract(pixel), r.Extract(pixel)};
      }
    }
  } else {
    // No masks, or masks matching the stored byte layout, let rows be copied as they are.
    const bool standard =
        !h.HasMasks || (h.Masks[0] == 0xFF0000 && h.Masks[1] == 0xFF00 && h.Masks[2] == 0xFF &&
                        (h.Masks[3] == 0 || h.Masks[3] == 0xFF000000u));
    const TMaskChannel r(h.Masks[0]), g(h.Masks[1]), b(h.Masks[2]), a(h.Masks[3]);
    for (int64_t row = 0; row < height; ++row) {
      const uint8_t* in = raw.data() + size_t(row) * stride;
      uint8_t* out = dib->ScanLine(h.PictureRow(row));
      if (standard) {
        std::memcpy(out, in, size_t(rowBytes));
        continue;
      }
      auto* pixels = reinterpret_cast<TFColorA*>(out);
      for (int32_t x = 0; x < width; ++x) {
        // The span covers only this row's real bytes, within which 4 * x stays in range.
        const uint32_t pixel = Get32(std::span<const uint8_t>(in, size_t(rowBytes)), size_t(4 * x));
        pixels[x] =
            TFColorA{b.Extract(pixel), g.Extract(pixel), r.Extract(pixel), a.Extract(pixel)};
      }
    }
    // A picture whose alpha is 0 everywhere was written without alpha: show it opaque.
    bool anyAlpha = false;
    // The search stops at the first non-zero alpha; masks set without an alpha mask extract 0
    // everywhere and so also end up opaque.
    for (int32_t y = 0; y < height && !anyAlpha; ++y) {
      const auto* pixels = reinterpret_cast<const TFColorA*>(dib->ScanLine(y));
      for (int32_t x = 0; x < width; ++x) {
        if (pixels[x].A != 0) {
          anyAlpha = true;
          break;
        }
      }
    }
    if (!anyAlpha) {
      for (int32_t y = 0; y < height; ++y) {
        auto* pixels = reinterpret_cast<TFColorA*>(dib->ScanLine(y));
        for (int32_t x = 0; x < width; ++x) pixels[x].A = 255;
      }
    }
  }
  // The format follows outBits, and the device bitmap is handed to TDibBitmap.
  const TCommonPixelFormat& format = outBits == 32 ? FormatA8R8G8B8() : FormatR8G8B8();
  return std::make_unique<TDibBitmap>(dib.release(), &format, true);
}

TRef<TSysBitmapStore> LoadBmpFile(TStream& stream, std::u16string_view name) {
  // The start is kept so a refused picture leaves the stream where the next loader expects it.
  const int64_t start = stream.GetPosition();
  std::unique_ptr<TBitmap> bitmap;
  try {
    const std::vector<uint8_t> bytes = ReadRestOfStream(stream);
    bitmap = DecodeBmpFile(bytes);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
  if (!bitmap) {
    stream.SetPosition(start);
    return nullptr;
  }
  // Size and format come from the decoded bitmap, whose rows are already top first.
  TImageParams params{TWideString(name), bitmap->Width(), bitmap->Height(), &bitmap->Format()};
  TBitmap* raw = bitmap.release();
  // The store is created with owned set, taking the released bitmap.
  return MakeRef<TWrapperBitmapStore>(std::move(params), raw, true);
}

}  // namespace orv
