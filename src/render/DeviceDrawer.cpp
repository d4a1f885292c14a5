/*
 * Provides shared device-drawer code: placing images and boxes as device-space quads, centring a
 * slide in a viewport, and the frame protocol around drawing items. A top-level DrawItem holds a
 * process-wide recursive lock and runs BeginFrame, the item's stages, EndFrame and Present. A
 * DrawItem nested inside an item's Draw only runs the stage callback around that item. The
 * viewport and logical rectangle fall back to the target rectangle while they are empty.
 */
#include "render/DeviceDrawer.h"

#include <cmath>

#include "graphics/BitmapFactory.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"
#include "render/DrawItem.h"

namespace orv {

namespace {

TPointF MapPoint(const TVector3F& position, TPointF offset, const TVector3F& xAxis,
                 const TVector3F& yAxis, double u, double v) {
  // position + offset + u * xAxis + v * yAxis, summed in double; the Z components play no part.
  return TPointF{float(double(position.X) + offset.X + u * xAxis.X + v * yAxis.X),
                 float(double(position.Y) + offset.Y + u * xAxis.Y + v * yAxis.Y)};
}

// Restores the nesting depth when DrawItem ends, also by an exception.
class TNestingGuard {
 public:
  explicit TNestingGuard(int32_t& depth) : m_depth(depth) { ++m_depth; }
  ~TNestingGuard() { --m_depth; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

 private:
  int32_t& m_depth;
};

}  // namespace

TImageQuad PlaceImage(const TVector3F& position, TPointF offset, const TVector3F& xAxis,
                      const TVector3F& yAxis, TPointF anchor, int32_t level, int32_t levelWidth,
                      int32_t levelHeight, const TRect& sourceRect) {
  // The corners are level-0 coordinates; a level's pixel spans 2^level of them.
  const double scale = std::ldexp(1.0, level);
  // With no source rectangle the quad spans the whole level scaled up to level 0: level 2 at 100 x
  // 50 gives 400 x 200.
  double left = 0;
  double top = 0;
  double right = double(levelWidth) * scale;
  double bottom = double(levelHeight) * scale;
  // A source rectangle replaces that extent and is used unscaled.
  if (!sourceRect.IsEmpty()) {
    left = sourceRect.Left;
    top = sourceRect.Top;
    right = sourceRect.Right;
    bottom = sourceRect.Bottom;
  }
  const double ax = anchor.X;
  const double ay = anchor.Y;
  // Corners run top-left, top-right, bottom-right, bottom-left. Subtracting the anchor puts the
  // anchor point at position + offset.
  return TImageQuad{{MapPoint(position, offset, xAxis, yAxis, left - ax, top - ay),
                     MapPoint(position, offset, xAxis, yAxis, right - ax, top - ay),
                     MapPoint(position, offset, xAxis, yAxis, right - ax, bottom - ay),
                     MapPoint(position, offset, xAxis, yAxis, left - ax, bottom - ay)}};
}

TImageQuad PlaceBox(const TVector3F& position, TPointF offset, TPointF anchor,
                    const TBoxDrawParams& params, const TVector3F& yAxis, const TVector3F& xAxis) {
  const double ax = anchor.X;
  const double ay = anchor.Y;
  const double w = params.WidthFactor;
  const double h = params.HeightFactor;
  // Takes yAxis before xAxis, unlike PlaceImage. The quad spans WidthFactor by HeightFactor axis
  // units around the anchor.
  return TImageQuad{{MapPoint(position, offset, xAxis, yAxis, -ax, -ay),
                     MapPoint(position, offset, xAxis, yAxis, w - ax, -ay),
                     MapPoint(position, offset, xAxis, yAxis, w - ax, h - ay),
                     MapPoint(position, offset, xAxis, yAxis, -ax, h - ay)}};
}

std::optional<TRect> CentreSlideArea(const TRect& viewport, int32_t width, int32_t height) {
  if (viewport.IsEmpty()) return std::nullopt;
  // A viewport from 0 to 1000 with width 640 gives 180. An odd gap gives a half, e.g. 181 / 2 =
  // 90.5, which nearbyint rounds to 90 under the default to-even mode.
  const double left = std::nearbyint((double(viewport.Left) + viewport.Right - width) / 2);
  const double top = std::nearbyint((double(viewport.Top) + viewport.Bottom - height) / 2);
  TRect area;
  area.Left = int32_t(left);
  area.Top = int32_t(top);
  // Summed in 64 bits before narrowing to 32.
  area.Right = int32_t(int64_t(area.Left) + width);
  area.Bottom = int32_t(int64_t(area.Top) + height);
  return area;
}

TDeviceDrawer::~TDeviceDrawer() = default;

std::recursive_mutex& TDeviceDrawer::DrawLock() {
  // One lock shared by every drawer in the process. It is recursive, so the thread holding it may
  // take it again.
  static std::recursive_mutex lock;
  return lock;
}

bool TDeviceDrawer::CallStage(TDrawItem* item, TDrawStage stage) {
  // The stage callback must be set before any frame or item is drawn.
  OrvAssert(bool(m_stageCallback));
  return m_stageCallback(*this, item, stage);
}

bool TDeviceDrawer::BeginFrame() {
  return CallStage(nullptr, TDrawStage::FrameBegins);
}

void TDeviceDrawer::EndFrame(TDrawItem* lastItem) {
  CallStage(lastItem, TDrawStage::FrameEnds);
}

void TDeviceDrawer::SetViewport(const TRect& rect) {
  m_viewportRect = rect;
}

void TDeviceDrawer::Invalidate(const TRect&) {}

bool TDeviceDrawer::SetOffset(float x, float y) {
  m_offset = TPointF{x, y};
  m_offsetActive = x != 0 || y != 0;
  return m_offsetActive;
}

void TDeviceDrawer::DrawItem(TDrawItem& item) {
  OrvAssert(bool(m_stageCallback));
  // Read before the guard increments it, so 0 means this is the outermost call.
  const int32_t depth = m_nestingDepth;
  TNestingGuard nesting(m_nestingDepth);
  // Nested call: the outer call already holds the lock and owns the frame.
  if (depth > 0) {
    CallStage(&item, TDrawStage::ItemBegins);
    item.Draw(*this);
    CallStage(&item, TDrawStage::ItemDrawn);
    return;
  }
  // Held through Present, so frames from different threads never interleave.
  std::lock_guard lock(DrawLock());
  BeginFrame();
  CallStage(&item, TDrawStage::ItemBegins);
  item.Draw(*this);
  CallStage(&item, TDrawStage::ItemDrawn);
  EndFrame(nullptr);
  Present();
}

std::unique_ptr<TImage> TDeviceDrawer::CaptureFrame() {
  const int64_t width = m_targetRect.Width();
  const int64_t height = m_targetRect.Height();
  // An empty target rectangle yields no image.
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<TSysBitmap> bitmap =
      CreateSysBitmap(int32_t(width), int32_t(height), FormatR8G8B8());
  if (!CopyToBitmap(*bitmap)) return nullptr;
  return CreateImageFromBitmap(std::move(bitmap), TWideString());
}

void TDeviceDrawer::SetLogicalRect(const TRect& rect, TSize size) {
  m_logicalRect = rect;
  m_logicalSize = size;
}

void TDeviceDrawer::DropDevice() {}

void TDeviceDrawer::AdjustFrameRect(TRect&, int32_t, int32_t) {}

TRect TDeviceDrawer::GetViewport() const {
  return m_viewportRect.IsEmpty() ? m_targetRect : m_viewportRect;
}

TRect TDeviceDrawer::GetLogicalRect() const {
  return m_logicalRect.IsEmpty() ? m_targetRect : m_logicalRect;
}

TSize TDeviceDrawer::GetLogicalSize() const {
  if (m_logicalSize.Width > 0 && m_logicalSize.Height > 0) return m_logicalSize;
  return TSize{int32_t(m_targetRect.Width()), int32_t(m_targetRect.Height())};
}

void TDeviceDrawer::FillOutsideViewport(TDrawColor color) {
  // Alpha is forced to fully opaque whatever the given colour carries.
  const TDrawColor opaque = color | 0xFF000000u;
  const TRect viewport = GetViewport();
  // One pixel past the target on every side.
  const TRect grown{m_targetRect.Left - 1, m_targetRect.Top - 1, m_targetRect.Right + 1,
                    m_targetRect.Bottom + 1};
  // Left and right bands take the full height; top and bottom only span the viewport's width. With
  // target 0,0,800,600 and viewport 100,0,700,600 the left band is -1..100 and the right 700..801.
  // The top band is 100..700 by -1..0 and the bottom 600..601.
  const TRect bands[4] = {
      {grown.Left, grown.Top, viewport.Left, grown.Bottom},
      {viewport.Left, grown.Top, viewport.Right, viewport.Top},
      {viewport.Right, grown.Top, grown.Right, grown.Bottom},
      {viewport.Left, viewport.Bottom, viewport.Right, grown.Bottom},
  };
  for (const TRect& band : bands) {
    // Empty bands, such as a side the viewport already reaches past, are skipped.
    if (!band.IsEmpty()) FillRect(opaque, band);
  }
}

}  // namespace orv
