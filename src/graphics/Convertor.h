#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/CommonObject.h"
#include "graphics/PixelFormat.h"

namespace orv {

// Converts rows of pixels from one format to another. Converters hold no state that changes while
// converting, so one object serves every thread at once.
class TPixelConverter : public TCommonObject {
 public:
  ORV_CLASS_NAME(TPixelConverter)

  // Row entry points by destination pixel size: the destination advances by x pixels, the source
  // by srcOffset bytes, then count pixels are converted.
  virtual void ConvertRow8(uint8_t* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                           int32_t count) const = 0;
  virtual void ConvertRow16(uint16_t* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                            int32_t count) const = 0;
  virtual void ConvertRow24(TFColor* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                            int32_t count) const = 0;
  virtual void ConvertRow32(TFColorA* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                            int32_t count) const = 0;
};

class TConvertOperator : public TPixelConverter {
 public:
  ORV_CLASS_NAME(TConvertOperator)

  void ConvertRow8(uint8_t* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                   int32_t count) const final;
  void ConvertRow16(uint16_t* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                    int32_t count) const final;
  void ConvertRow24(TFColor* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                    int32_t count) const final;
  void ConvertRow32(TFColorA* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                    int32_t count) const final;

  // Converts count pixels. Writes exactly count destination pixels and reads exactly count source
  // pixels; nothing beyond them is touched.
  virtual void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const = 0;
};

// Same format on both sides: moves the bytes (the buffers may overlap).
class TDirectConvertor final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TDirectConvertor)
  explicit TDirectConvertor(const TPixelFormat& format) : m_bytesPerPixel(format.BytesPerPixel()) {}
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;

 private:
  int32_t m_bytesPerPixel;
};

// Formats made of whole-byte components: a byte shuffle plus constant bytes.
struct TConvertByte {
  struct TPair {
    int32_t SrcIndex;
    int32_t DstIndex;
  };
  struct TConstant {
    int32_t DstIndex;
    uint8_t Value;
  };
  std::vector<TPair> Pairs;
  std::vector<TConstant> Constants;
  int32_t SrcStride = 0;
  int32_t DstStride = 0;
};

class TByteConvertor final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TByteConvertor)
  TByteConvertor(const TPixelFormat& dst, const TPixelFormat& src);
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
  const TConvertByte& Record() const { return m_record; }

 private:
  TConvertByte m_record;
};

// Bit-packed formats of at most 32 bits per pixel: each channel goes through a lookup table that
// narrows or widens it; channels with the same width pair share a table.
struct TConvertFormat {
  std::vector<TFormatComponent> Components;
  int32_t Count = 0;
};

struct TBitConvert {
  TConvertFormat Src;
  TConvertFormat Dst;
  int32_t SrcBytesPerPixel = 0;
  int32_t DstBytesPerPixel = 0;
  std::array<int32_t, kChannelCount> TableOffset{};  // -1: the channel is not converted
  std::array<uint32_t, kChannelCount> Constant{};
  std::vector<uint32_t> Table;
};

class TBitConvertor final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TBitConvertor)
  TBitConvertor(const TPixelFormat& dst, const TPixelFormat& src);
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
  const TBitConvert& Record() const { return m_record; }

 private:
  TBitConvert m_record;
};

// One grey or alpha byte in, three equal bytes out.
class TAYtoRGBConvertor final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TAYtoRGBConvertor)
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
};

// Three bytes in, the same three and 0xFF out.
class TRGBToRGBA final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TRGBToRGBA)
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
};

// Four bytes in, the first three out.
class TRGBAToRGB final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TRGBAToRGB)
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
};

// 5-6-5 word in, blue, green, red bytes out with the low bits zero (31 becomes 248).
class TR5G6B5ToBGR8 final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TR5G6B5ToBGR8)
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
};

// 5-5-5 word in (bit 15 ignored), blue, green, red bytes out with the low bits zero.
class TX1R5G5B5ToBGR8 final : public TConvertOperator {
 public:
  ORV_CLASS_NAME(TX1R5G5B5ToBGR8)
  void Convert(uint8_t* dst, const uint8_t* src, int32_t count) const override;
};

}  // namespace orv

namespace orv {

// Converts count pixels into a row of dstBytesPerPixel-byte pixels through the converter's row
// entry point of that size (x in pixels, srcOffset in bytes). Rows of wider pixels are converted
// by TConvertOperator::Convert when the converter is one; otherwise nothing is written.
void ConvertRow(const TPixelConverter& converter, uint8_t* dstRow, int32_t dstBytesPerPixel,
                int32_t x, const uint8_t* src, int32_t srcOffset, int32_t count);

}  // namespace orv
