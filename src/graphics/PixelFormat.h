#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CommonObject.h"

namespace orv {

// Channel codes of a format component. Alpha and grey share one code.
enum class TChannel : uint8_t { X = 0, R = 1, G = 2, B = 3, A = 4 };
inline constexpr int kChannelCount = 5;

struct TFormatComponent {
  TChannel Channel = TChannel::X;
  int32_t Width = 0;  // bits
  friend bool operator==(const TFormatComponent&, const TFormatComponent&) = default;
};

// Typed views of 3- and 4-byte pixels: blue first in memory.
struct TFColor {
  uint8_t B, G, R;
};
struct TFColorA {
  uint8_t B, G, R, A;
};
static_assert(sizeof(TFColor) == 3 && sizeof(TFColorA) == 4);

// Reads a format name: (letter, decimal width) pairs from the most significant component to the
// least significant one. Letters are case-insensitive (A and Y alpha or grey, B, G, R, X unused
// bits); other characters are skipped. The result lists the least significant component first,
// which on little-endian memory is the first byte of a pixel. Widths saturate at 2^31 - 1.
std::vector<TFormatComponent> ParseFormatComponents(std::string_view name);

// A pixel format. One object exists per distinct name (the registry in PixelRegistry.h creates
// them), so two bitmaps have the same format exactly when they point at the same object. Never
// freed by a bitmap; immutable once created, shared by all threads.
class TPixelFormat : public TCommonObject {
 public:
  ORV_CLASS_NAME(TPixelFormat)

  const std::string& Name() const { return m_name; }
  const std::vector<TFormatComponent>& Components() const { return m_components; }
  int32_t BitCount() const { return m_bitCount; }
  int32_t BytesPerPixel() const { return m_bytesPerPixel; }
  // Some component other than X has a width that is not a multiple of 8.
  bool IsPacked() const { return m_isPacked; }
  // Some component carries alpha or grey.
  bool HasAlpha() const { return m_hasAlpha; }
  // 0: colour without alpha; 3: colour with alpha (or grey); 2: no colour component at all.
  int32_t FormatKind() const { return m_formatKind; }

 protected:
  explicit TPixelFormat(std::string name);

 private:
  std::string m_name;
  std::vector<TFormatComponent> m_components;
  int32_t m_bitCount = 0;
  int32_t m_bytesPerPixel = 0;
  bool m_isPacked = false;
  bool m_hasAlpha = false;
  int32_t m_formatKind = 2;
};

class TCommonPixelFormat final : public TPixelFormat {
 public:
  ORV_CLASS_NAME(TCommonPixelFormat)
  explicit TCommonPixelFormat(std::string name) : TPixelFormat(std::move(name)) {}
};

}  // namespace orv
