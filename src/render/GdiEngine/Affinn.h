#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CommonObject.h"
#include "graphics/Geometry.h"
#include "render/DrawTypes.h"
#include "render/GdiEngine/AffinnKernels.h"

namespace orv {

class TBitmap;
class TBitmapStore;
class TGdiEffSurface;

// The pixels an item samples: 32-bit BGRA rows, either borrowed from a picture's level bitmap
// (kept alive through the store reference) or converted once into an owned buffer. Derived
// pictures (edge strips, the blurred copy) are built on first use and kept with the source, so
// they are made once per bitmap. Shared between items and threads; immutable once built except
// for the lazily made derivatives, which only the engine thread creates.
class TAffinnSource : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TAffinnSource)
  // Wraps the bitmap: 32-bit bitmaps with row pointers are borrowed, every other one is copied
  // into 32 bits (alpha 255 when its format has none). store keeps the bitmap alive.
  TAffinnSource(const TBitmap& bitmap, TRef<TBitmapStore> store);
  // An owned source of the given size, transparent black.
  TAffinnSource(int32_t width, int32_t height, bool hasAlpha);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  bool HasAlpha() const { return m_hasAlpha; }
  // Every pixel has alpha 255 (always true for a source without alpha). Scanned once, on the
  // engine thread, on first use.
  bool OpaquePixels() const;
  affinn::TSourceView View() const {
    return affinn::TSourceView{m_rows.data(), m_width, m_height, m_pitch,
                               m_rowOffsets.empty() ? nullptr : m_rowOffsets.data()};
  }
  uint32_t* MutableRow(int32_t y) { return m_pixels.data() + size_t(y) * size_t(m_width); }

  // The four edge strips (left, top, right, bottom) and the blurred copy, made on first use.
  const std::array<TRef<TAffinnSource>, 4>& EdgeStrips();
  const TRef<TAffinnSource>& Blurred();

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_hasAlpha = false;
  std::vector<uint32_t> m_pixels;
  std::vector<const uint32_t*> m_rows;
  // Zeroed pixels of its own, m_width x m_height, with their rows addressed.
  void OwnRows();
  // How the vector rows address the pixels (see TSourceView): the even pitch or 0, and each
  // row's offset from the first (empty when one does not fit 32 bits).
  void AddressRows();
  int64_t m_pitch = 0;
  std::vector<int32_t> m_rowOffsets;
  // -1 until OpaquePixels has scanned the pixels, then 0 or 1.
  mutable int8_t m_opaquePixels = -1;
  TRef<TBitmapStore> m_store;
  std::array<TRef<TAffinnSource>, 4> m_strips;
  TRef<TAffinnSource> m_blurred;
};

// Band spans of an item: per band of 8 rows the x range the item may touch (outer) and the x
// range it surely covers (inner), in surface pixels.
struct TBandSpan {
  double OuterLeft = -10000;
  double InnerLeft = 10000;
  double InnerRight = -10000;
  double OuterRight = -10000;
};

// What an item draws and how; a change between frames means its pixels changed even when its
// place did not.
struct TAffinnLook {
  const TAffinnSource* Source = nullptr;
  TRect SourceRect;
  affinn::TSampling Sampling = affinn::TSampling::Nearest;
  bool Tint = false;
  uint32_t TintColor = 0;
  // Boxes: colours and direction.
  TDrawColor FirstColor = 0;
  TDrawColor SecondColor = 0;
  TPointF Direction;
  friend bool operator==(const TAffinnLook&, const TAffinnLook&) = default;
};

// One transformed item of a layer: a picture, a box, a tint mask or an edge strip. A source
// pixel (u, v) lands on Position + u * XAxis + v * YAxis in surface pixels. Items live across
// frames (held by picture caches, box parameters and layer lists through counted references);
// only the engine thread draws with them.
class TAffinn : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TAffinn)

  // Picture set-up. A new source drops the item's edge strips and blur item.
  void SetSource(TRef<TAffinnSource> source);
  const TRef<TAffinnSource>& Source() const { return m_source; }
  // Sets the look (sampling, source rectangle clipped to the source, tint); a change marks the
  // item changed.
  void SetLook(affinn::TSampling sampling, const TRect& sourceRect, bool tint, uint32_t tintColor);
  // Box set-up: box size in box pixels, colours (with alpha) and gradient direction (0, 0 for a
  // solid box); a change marks the item changed.
  void SetBox(int32_t width, int32_t height, TDrawColor first, TDrawColor second,
              TPointF direction);
  // Opacity 0..255; a change marks the item changed, a drop to 0 marks it vanished.
  void SetOpacity(int32_t opacity);

  int32_t Opacity() const { return m_opacity; }
  bool IsBox() const { return m_box; }
  // Draws opaque pixels only (full opacity, and no alpha or a picture whose every pixel is
  // opaque): it may set the cover of cells.
  bool IsOpaque() const;
  bool HasAlphaSource() const;
  bool Changed() const { return m_changed; }
  void SetChanged(bool changed) { m_changed = changed; }
  bool Vanished() const { return m_vanished; }
  void SetVanished(bool vanished) { m_vanished = vanished; }
  int64_t FrameNumber() const { return m_frameNumber; }
  void SetFrameNumber(int64_t frame) { m_frameNumber = frame; }

  // Binds the item to a surface: a different surface resets the band list to its bands.
  void AttachSurface(const TGdiEffSurface* surface, int32_t bands);
  const TGdiEffSurface* Surface() const { return m_surface; }
  // True when the position and axes equal the current ones.
  bool SamePlace(TPointF position, TPointF xAxis, TPointF yAxis) const;
  // Sets the transform and recomputes the inverse steps and band spans.
  void SetTransform(TPointF position, TPointF xAxis, TPointF yAxis);
  // Recomputes the band spans for the current transform.
  void ComputeSpans();
  const std::vector<TBandSpan>& Spans() const { return m_spans; }
  // Marks the cells of the current band spans for redraw on the surface.
  void MarkSpans(TGdiEffSurface& surface) const;
  // Sets the cover index on the cells completely inside the inner spans.
  void CoverSpans(TGdiEffSurface& surface, int32_t index) const;
  // Fills the columns [x0, x1) of band k with the item.
  void FillRun(TGdiEffSurface& surface, int32_t band, int32_t x0, int32_t x1) const;
  // The reference: every pixel of the band tested and computed one at a time.
  void FillRunReference(TGdiEffSurface& surface, int32_t band, int32_t x0, int32_t x1) const;

  // Derived items owned by a picture item: the four edge strips and the blur or tint item.
  std::array<TRef<TAffinn>, 4>& Strips() { return m_strips; }
  TRef<TAffinn>& BlurItem() { return m_blurItem; }

  // The 16.16 source position of the centre of pixel (x, y).
  void MapPixel(int32_t x, int32_t y, int64_t& u, int64_t& v) const;

 private:
  affinn::TPictureJob PictureJob() const;
  void FillBox(const affinn::TTargetView& target, int32_t x0, int32_t x1, int32_t y0,
               int32_t y1) const;

  const TGdiEffSurface* m_surface = nullptr;
  TRef<TAffinnSource> m_source;
  TPointF m_position;
  TPointF m_xAxis;
  TPointF m_yAxis;
  double m_invDet = 0;
  bool m_hasTransform = false;
  int64_t m_duDx = 0, m_dvDx = 0, m_duDy = 0, m_dvDy = 0;
  TAffinnLook m_look;
  int32_t m_opacity = 255;
  bool m_changed = true;
  bool m_vanished = false;
  bool m_box = false;
  // Boxes: size and gradient (start point, direction, scale), per-channel steps.
  int32_t m_boxWidth = 0, m_boxHeight = 0;
  TPointF m_gradientStart;
  double m_gradientScale = 1;
  int64_t m_stepX[4] = {}, m_stepY[4] = {};
  std::vector<TBandSpan> m_spans;
  std::array<TRef<TAffinn>, 4> m_strips;
  TRef<TAffinn> m_blurItem;
  int64_t m_frameNumber = -1;
};

}  // namespace orv
