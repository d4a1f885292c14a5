#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "foundation/CommonObject.h"
#include "graphics/Geometry.h"
#include "graphics/PixelFormat.h"

namespace orv {

// Class identity of a bitmap, for requests to the bitmap factory ("a bitmap of this class or one
// derived from it"). One static instance per bitmap class; Parent is null for TBitmap itself.
struct TBitmapClass {
  const char* Name;
  const TBitmapClass* Parent;

  bool InheritsFrom(const TBitmapClass& ancestor) const {
    for (const TBitmapClass* c = this; c != nullptr; c = c->Parent)
      if (c == &ancestor) return true;
    return false;
  }
};

// Declares the class identity of a bitmap class (StaticClass) and its virtual query (Class).
#define ORV_BITMAP_CLASS(TName)                       \
  static const ::orv::TBitmapClass& StaticClass();    \
  const ::orv::TBitmapClass& Class() const override { \
    return StaticClass();                             \
  }                                                   \
  std::string ClassName() const override {            \
    return #TName;                                    \
  }

// Progress of a long operation: fraction done in 0..1; returns true to go on. An empty event
// means go on.
using TProgressEvent = std::function<bool(float)>;

// A picture of Width x Height pixels in one pixel format, with row access and format-converting
// copies. Bitmaps carry no lock: one thread writes a bitmap at a time. The format object is
// shared and never freed by the bitmap.
class TBitmap : public TCommonObject {
 public:
  static const TBitmapClass& StaticClass();
  virtual const TBitmapClass& Class() const { return StaticClass(); }
  std::string ClassName() const override { return "TBitmap"; }

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  TSize Size() const { return {m_width, m_height}; }
  const TCommonPixelFormat& Format() const { return *m_format; }
  int32_t BytesPerPixel() const { return m_format->BytesPerPixel(); }

  const TProgressEvent& OnProgress() const { return m_onProgress; }
  void SetOnProgress(TProgressEvent event) { m_onProgress = std::move(event); }
  // Calls the progress event; true (go on) when none is set.
  bool DoProgress(float fraction) const;

  // A new bitmap of the same class, format, size and progress event with the pixels copied, made
  // through the bitmap factory; null when no factory serves the class.
  virtual std::unique_ptr<TBitmap> CreateCopy() const;

  // Copies up to count pixels of row y from column x, in this bitmap's format, into buffer from
  // byte offset on. Returns the number of bytes copied.
  virtual int32_t GetPixels(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                            int32_t offset) const = 0;
  // Typed variants: offset counts pixels; each serves only formats of its pixel size.
  virtual void GetPixels8(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                          int32_t offset) const = 0;
  virtual void GetPixels16(int32_t x, int32_t y, int32_t count, std::span<uint16_t> buffer,
                           int32_t offset) const = 0;
  virtual void GetPixels24(int32_t x, int32_t y, int32_t count, std::span<TFColor> buffer,
                           int32_t offset) const = 0;
  virtual void GetPixels32(int32_t x, int32_t y, int32_t count, std::span<TFColorA> buffer,
                           int32_t offset) const = 0;

  // Copies the whole of source (converted to this format) to the top-left corner. Only bitmaps
  // with a rectangle copy support it; the others fail an assertion.
  virtual void Assign(const TBitmap& source);

 protected:
  TBitmap(int32_t width, int32_t height, const TCommonPixelFormat* format)
      : m_width(width), m_height(height), m_format(format) {}

 private:
  int32_t m_width;
  int32_t m_height;
  const TCommonPixelFormat* m_format;
  TProgressEvent m_onProgress;
};

// Clips a copy of the rectangle (x, y, w, h) of a destination of size dstSize from the point
// (sx, sy) of a source of size srcSize: first against the destination, then against the source,
// moving both corners together. False when nothing remains.
struct TCopyClip {
  int32_t X, Y, SrcX, SrcY, Width, Height;
};
bool ClipCopy(TSize dstSize, const TRect& dstRect, TSize srcSize, TPoint srcPoint, TCopyClip& clip);

}  // namespace orv
