#pragma once

// Hand-built BMP files for the decoder tests.

#include <cstdint>
#include <vector>

namespace orv::test {

inline void Put16(std::vector<uint8_t>& d, uint32_t v) {
  d.push_back(uint8_t(v));
  d.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
}

struct TBmpLayout {
  uint32_t HeaderSize = 40;  // 12, 40, 108 or 124
  int32_t Width = 1;
  int32_t Height = 1;
  uint16_t Planes = 1;
  uint16_t BitCount = 24;
  uint32_t Compression = 0;
  uint32_t ColoursUsed = 0;
  // Colour entries as 0x00RRGGBB.
  std::vector<uint32_t> Palette;
  // Red, green, blue (and alpha) masks, written after a 40-byte header or inside longer ones.
  std::vector<uint32_t> Masks;
  // Pixel data exactly as stored (rows padded by the caller).
  std::vector<uint8_t> Pixels;
  // When set, the pixel-data offset written into the file header.
  int64_t PixelOffsetOverride = -1;
  uint32_t ImageSize = 0;
};

inline std::vector<uint8_t> BuildBmp(const TBmpLayout& s) {
  std::vector<uint8_t> d;
  const bool core = s.HeaderSize == 12;
  const size_t maskBytes = s.HeaderSize == 40 ? s.Masks.size() * 4 : 0;
  const size_t paletteBytes = s.Palette.size() * (core ? 3 : 4);
  const uint32_t offset = uint32_t(14 + s.HeaderSize + maskBytes + paletteBytes);
  d.push_back('B');
  d.push_back('M');
  Put32(d, uint32_t(offset + s.Pixels.size()));
  Put32(d, 0);
  Put32(d, s.PixelOffsetOverride >= 0 ? uint32_t(s.PixelOffsetOverride) : offset);
  Put32(d, s.HeaderSize);
  if (core) {
    Put16(d, uint32_t(s.Width));
    Put16(d, uint32_t(s.Height));
    Put16(d, s.Planes);
    Put16(d, s.BitCount);
  } else {
    Put32(d, uint32_t(s.Width));
    Put32(d, uint32_t(s.Height));
    Put16(d, s.Planes);
    Put16(d, s.BitCount);
    Put32(d, s.Compression);
    Put32(d, s.ImageSize);
    Put32(d, 2835);
    Put32(d, 2835);
    Put32(d, s.ColoursUsed);
    Put32(d, 0);
    if (s.HeaderSize == 40) {
      for (uint32_t m : s.Masks) Put32(d, m);
    } else {
      for (size_t i = 0; i < 4; ++i) Put32(d, i < s.Masks.size() ? s.Masks[i] : 0);
      d.resize(14 + s.HeaderSize, 0);
    }
  }
  for (uint32_t c : s.Palette) {
    d.push_back(uint8_t(c));
    d.push_back(uint8_t(c >> 8));
    d.push_back(uint8_t(c >> 16));
    if (!core) d.push_back(0);
  }
  d.insert(d.end(), s.Pixels.begin(), s.Pixels.end());
  return d;
}

}  // namespace orv::test
