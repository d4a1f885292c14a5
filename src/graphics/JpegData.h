#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"

namespace orv {

// A JPEG that the decoder library refused: "JPEG error #<message code>", or a text of our own for
// pictures declined before decoding (sizes beyond the caps).
ORV_EXCEPTION(EJPEG, TCommonException);

// Where a decode puts its pixels. Called on the decoding thread; must not throw.
class TJpegDecodeTarget {
 public:
  virtual ~TJpegDecodeTarget() = default;
  // Called once the output size is known, before any row; false aborts the decode.
  virtual bool Allocate(int32_t width, int32_t height) noexcept = 0;
  // Row y (0 = top) of width * 3 bytes in blue, green, red order.
  virtual uint8_t* Row(int32_t y) noexcept = 0;
  // Fraction 0..1 of the decode done.
  virtual void Progress(float) noexcept {}
};

// A whole compressed JPEG file kept in memory with what its header says. Immutable once created;
// shared by the store and every decode of its levels (any thread).
class TJPEGData : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TJPEGData)

  // Takes the file's bytes and reads the header. Raises EJPEG when the library refuses the header,
  // when the picture is empty or beyond the size caps.
  [[nodiscard]] static TRef<TJPEGData> Create(std::vector<uint8_t> bytes);

  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  // The JPEG colour space is greyscale.
  bool Greyscale() const { return m_greyscale; }
  // Progressive (multi-scan) file.
  bool MultiScan() const { return m_multiScan; }

  // Size of a decode at 1/2^scaleLevel (0..3), as the library computes it (rounding up).
  int32_t ScaledWidth(int32_t scaleLevel) const;
  int32_t ScaledHeight(int32_t scaleLevel) const;

  // Decodes at 1/2^scaleLevel with the fast integer DCT and no block smoothing into target's rows
  // (blue, green, red). Greyscale files pass through the library's one-pass quantiser (236 grey
  // levels, ordered dither) and each index is written as its grey level in all three bytes.
  // Raises EJPEG when the library fails; the rows written so far stay in the target.
  void Decode(int32_t scaleLevel, TJpegDecodeTarget& target) const;

 private:
  template <class T, class... Args>
  friend TRef<T> MakeRef(Args&&... args);
  TJPEGData(std::vector<uint8_t> bytes, int32_t width, int32_t height, bool greyscale,
            bool multiScan)
      : m_bytes(std::move(bytes)),
        m_width(width),
        m_height(height),
        m_greyscale(greyscale),
        m_multiScan(multiScan) {}

  std::vector<uint8_t> m_bytes;
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_greyscale = false;
  bool m_multiScan = false;
};

}  // namespace orv
