/*
 * Implements the pixel converters. TConvertOperator sends its four sized row entry points to one
 * byte-level Convert, and each subclass supplies Convert: a plain byte move for equal formats, a
 * byte shuffle with constant fill for whole-byte formats, per-channel lookup tables for bit-packed
 * formats of up to 32 bits, and fixed loops for a few common format pairs. TByteConvertor and
 * TBitConvertor work out their plan in the constructor and keep it in a record that the const
 * Convert only reads. ConvertRow picks the entry point from the destination pixel size and uses
 * Convert directly for wider pixels.
 */
#include "graphics/Convertor.h"

#include <cstring>

#include "foundation/CommonException.h"

namespace orv {

namespace {

// Value written for a destination channel the source lacks: colour 0, alpha or grey opaque.
constexpr std::array<uint32_t, kChannelCount> kMissingChannel{0, 0, 0, 0, 255};

// The channel's enum value is used directly as the index into the per-channel arrays of
// kChannelCount entries.
int ChannelIndex(TChannel channel) {
  return static_cast<int>(channel);
}

}  // namespace

// Each entry point advances dst by x elements of its own pointer type before the byte cast, so x
// counts pixels: x = 5 moves 5 bytes here, 10 in ConvertRow16, 15 in ConvertRow24 and 20 in
// ConvertRow32. srcOffset is added to a byte pointer and so counts bytes.
void TConvertOperator::ConvertRow8(uint8_t* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                                   int32_t count) const {
  Convert(dst + x, src + srcOffset, count);
}

void TConvertOperator::ConvertRow16(uint16_t* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                                    int32_t count) const {
  Convert(reinterpret_cast<uint8_t*>(dst + x), src + srcOffset, count);
}

void TConvertOperator::ConvertRow24(TFColor* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                                    int32_t count) const {
  Convert(reinterpret_cast<uint8_t*>(dst + x), src + srcOffset, count);
}

void TConvertOperator::ConvertRow32(TFColorA* dst, const uint8_t* src, int32_t x, int32_t srcOffset,
                                    int32_t count) const {
  Convert(reinterpret_cast<uint8_t*>(dst + x), src + srcOffset, count);
}

void TDirectConvertor::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  if (count <= 0) return;
  // memmove keeps overlapping buffers correct. The early return on count <= 0 keeps a negative
  // count from wrapping to a huge size_t.
  std::memmove(dst, src, static_cast<size_t>(count) * static_cast<size_t>(m_bytesPerPixel));
}

TByteConvertor::TByteConvertor(const TPixelFormat& dst, const TPixelFormat& src) {
  const auto& srcComponents = src.Components();
  const auto& dstComponents = dst.Components();
  // Components are assumed to be one byte each; a name with more components than bytes (zero
  // widths, runs of narrow X fields) would make the strides run past the pixels.
  ORV_ASSERT(static_cast<int32_t>(srcComponents.size()) <= src.BytesPerPixel() &&
                 static_cast<int32_t>(dstComponents.size()) <= dst.BytesPerPixel(),
             "TByteConvertor.Create - Components are not bytes");
  // Maps each channel to the position of its byte in a source pixel, or -1 when the source lacks
  // it. A channel listed twice keeps its last position.
  std::array<int32_t, kChannelCount> sourceIndex;
  sourceIndex.fill(-1);
  for (size_t i = 0; i < srcComponents.size(); ++i) {
    if (srcComponents[i].Channel != TChannel::X)
      sourceIndex[ChannelIndex(srcComponents[i].Channel)] = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < dstComponents.size(); ++i) {
    const int channel = ChannelIndex(dstComponents[i].Channel);
    const int32_t dstIndex = static_cast<int32_t>(i);
    // A destination component at channel index 0, or one whose channel the source lacks, is filled
    // from kMissingChannel instead of being copied. Each destination index therefore lands in
    // exactly one of the two lists.
    if (channel != 0 && sourceIndex[channel] >= 0) {
      m_record.Pairs.push_back({sourceIndex[channel], dstIndex});
    } else {
      m_record.Constants.push_back({dstIndex, static_cast<uint8_t>(kMissingChannel[channel])});
    }
  }
  // The strides are component counts, which treats each component as one byte: a 4-component
  // source and a 3-component destination advance 4 and 3 bytes per pixel.
  m_record.SrcStride = static_cast<int32_t>(srcComponents.size());
  m_record.DstStride = static_cast<int32_t>(dstComponents.size());
}

void TByteConvertor::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  const TConvertByte& r = m_record;
  for (int32_t i = 0; i < count; ++i) {
    // Pairs and Constants never name the same destination byte, so the order of these two loops
    // does not change the result.
    for (const TConvertByte::TPair& pair : r.Pairs) dst[pair.DstIndex] = src[pair.SrcIndex];
    for (const TConvertByte::TConstant& constant : r.Constants)
      dst[constant.DstIndex] = constant.Value;
    src += r.SrcStride;
    dst += r.DstStride;
  }
}

TBitConvertor::TBitConvertor(const TPixelFormat& dst, const TPixelFormat& src) {
  TBitConvert& r = m_record;
  r.Src = {src.Components(), static_cast<int32_t>(src.Components().size())};
  r.Dst = {dst.Components(), static_cast<int32_t>(dst.Components().size())};
  // A pixel is read and built in one 64-bit word; the tables are indexed by whole source values.
  ORV_ASSERT(src.BitCount() <= 32 && dst.BitCount() <= 32,
             "TBitConvertor.Create - Pixel wider than 32 bits");
  r.SrcBytesPerPixel = src.BytesPerPixel();
  r.DstBytesPerPixel = dst.BytesPerPixel();

  // A channel absent from a side keeps width 0 there. A channel listed twice keeps its last width.
  std::array<int32_t, kChannelCount> srcWidth{};
  std::array<int32_t, kChannelCount> dstWidth{};
  for (const TFormatComponent& c : r.Src.Components) srcWidth[ChannelIndex(c.Channel)] = c.Width;
  for (const TFormatComponent& c : r.Dst.Components) dstWidth[ChannelIndex(c.Channel)] = c.Width;
  // Starts from kMissingChannel; entries for channels the source or destination lacks are narrowed
  // below to the destination width.
  r.Constant = kMissingChannel;
  r.TableOffset.fill(-1);
  r.Table.reserve(256);
  // Starts at channel 1, so channel index 0 never gets a table and keeps its kMissingChannel
  // value.
  for (int channel = 1; channel < kChannelCount; ++channel) {
    const int32_t s = srcWidth[channel];
    const int32_t d = dstWidth[channel];
    if (s <= 0 || d <= 0) {
      // A narrow destination gets the constant's top bits: a 1-bit alpha receives 1.
      const int32_t shift = 8 - d;
      if (shift >= 32)
        r.Constant[channel] = 0;
      else if (shift > 0)
        r.Constant[channel] >>= shift;
      continue;
    }
    // Reuses the table of an earlier channel with the same source and destination widths. For
    // example, two 5-to-8-bit channels share one 32-entry table.
    for (int earlier = 1; earlier < channel; ++earlier) {
      if (r.TableOffset[earlier] >= 0 && srcWidth[earlier] == s && dstWidth[earlier] == d) {
        r.TableOffset[channel] = r.TableOffset[earlier];
        break;
      }
    }
    if (r.TableOffset[channel] >= 0) continue;
    r.TableOffset[channel] = static_cast<int32_t>(r.Table.size());
    // The table holds one entry per possible source value: s = 5 appends 32 entries.
    const uint32_t entries = uint32_t{1} << s;
    for (uint32_t e = 0; e < entries; ++e) {
      uint32_t value;
      // Zero is mapped first so that the widening branch cannot turn it into a nonzero value (with
      // 5 to 8 bits, 0 would otherwise become 7).
      if (e == 0)
        value = 0;
      else if (s == d)
        value = e;
      else if (d < s)
        value = e >> (s - d);
      else  // widen with the new low bits set, so that the largest value stays the largest
        value = static_cast<uint32_t>((uint64_t{e} << (d - s)) | ((uint64_t{1} << (d - s)) - 1));
      r.Table.push_back(value);
    }
  }
}

void TBitConvertor::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  const TBitConvert& r = m_record;
  if (count <= 0) return;
  const int32_t srcBytes = r.SrcBytesPerPixel;
  const int32_t dstBytes = r.DstBytesPerPixel;
  const uint64_t totalBytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(dstBytes);
  std::array<uint32_t, kChannelCount> value{};
  uint64_t dstPos = 0;
  for (int32_t i = 0; i < count; ++i, src += srcBytes, dstPos += dstBytes) {
    // Only the pixel's own bytes are read, so the last pixel of a buffer never reads past it.
    uint64_t word = 0;
    // The pixel's bytes are joined little-endian: the first byte supplies the lowest eight bits.
    for (int32_t b = 0; b < srcBytes; ++b) word |= uint64_t{src[b]} << (8 * b);
    // Components are taken from the lowest bits upward in their listed order. With widths 5, 6, 5,
    // the first component gets bits 0 to 4, the next bits 5 to 10 and the last bits 11 to 15.
    for (const TFormatComponent& c : r.Src.Components) {
      value[ChannelIndex(c.Channel)] = static_cast<uint32_t>(word & ((uint64_t{1} << c.Width) - 1));
      word >>= c.Width;
    }
    uint64_t out = 0;
    int32_t shift = 0;
    for (const TFormatComponent& c : r.Dst.Components) {
      const int channel = ChannelIndex(c.Channel);
      uint64_t part = 0;
      // X components write zero bits but still advance shift by their width.
      if (c.Channel != TChannel::X) {
        const int32_t offset = r.TableOffset[channel];
        // The raw value was masked to its source width, so it stays inside its channel's table of
        // 2^width entries.
        part = offset >= 0 ? r.Table[static_cast<size_t>(offset) + value[channel]]
                           : r.Constant[channel];
      }
      out |= part << shift;
      shift += c.Width;
    }
    // One 32-bit store while four bytes remain in the row; the last pixels byte by byte, so that
    // nothing past count pixels is ever written.
    uint8_t* p = dst + dstPos;
    // totalBytes is the length of the whole run. A 4-byte store may also write into the next
    // pixel's bytes, which that pixel rewrites. With 2-byte pixels and count 3 (6 bytes), the
    // pixels at 0 and 2 use the store and the pixel at 4 uses the byte loop.
    if (dstPos + 4 <= totalBytes) {
      const uint32_t out32 = static_cast<uint32_t>(out);
      std::memcpy(p, &out32, 4);
    } else {
      for (int32_t b = 0; b < dstBytes; ++b) p[b] = static_cast<uint8_t>(out >> (8 * b));
    }
  }
}

void TAYtoRGBConvertor::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  // The source advances one byte per pixel through i; the destination advances three.
  for (int32_t i = 0; i < count; ++i, dst += 3) dst[0] = dst[1] = dst[2] = src[i];
}

void TRGBToRGBA::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  for (int32_t i = 0; i < count; ++i, dst += 4, src += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 0xFF;
  }
}

void TRGBAToRGB::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  for (int32_t i = 0; i < count; ++i, dst += 3, src += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

void TR5G6B5ToBGR8::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  for (int32_t i = 0; i < count; ++i, dst += 3, src += 2) {
    const uint32_t v = uint32_t{src[0]} | (uint32_t{src[1]} << 8);
    // Each field is shifted up to the top of its byte: v = 0xFFFF gives 248, 252, 248.
    dst[0] = static_cast<uint8_t>((v & 31) << 3);
    dst[1] = static_cast<uint8_t>(((v >> 5) & 63) << 2);
    dst[2] = static_cast<uint8_t>((v >> 11) << 3);
  }
}

void TX1R5G5B5ToBGR8::Convert(uint8_t* dst, const uint8_t* src, int32_t count) const {
  for (int32_t i = 0; i < count; ++i, dst += 3, src += 2) {
    const uint32_t v = uint32_t{src[0]} | (uint32_t{src[1]} << 8);
    dst[0] = static_cast<uint8_t>((v & 31) << 3);
    dst[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
    // The & 31 drops bit 15.
    dst[2] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
  }
}

}  // namespace orv

namespace orv {

void ConvertRow(const TPixelConverter& converter, uint8_t* dstRow, int32_t dstBytesPerPixel,
                int32_t x, const uint8_t* src, int32_t srcOffset, int32_t count) {
  switch (dstBytesPerPixel) {
    case 1:
      converter.ConvertRow8(dstRow, src, x, srcOffset, count);
      break;
    case 2:
      converter.ConvertRow16(reinterpret_cast<uint16_t*>(dstRow), src, x, srcOffset, count);
      break;
    case 3:
      converter.ConvertRow24(reinterpret_cast<TFColor*>(dstRow), src, x, srcOffset, count);
      break;
    case 4:
      converter.ConvertRow32(reinterpret_cast<TFColorA*>(dstRow), src, x, srcOffset, count);
      break;
    default:
      // Wider pixels are converted only when the converter derives from TConvertOperator. x is
      // widened to 64 bits before the multiply.
      if (auto* op = dynamic_cast<const TConvertOperator*>(&converter))
        op->Convert(dstRow + int64_t{x} * dstBytesPerPixel, src + srcOffset, count);
      break;
  }
}

}  // namespace orv
