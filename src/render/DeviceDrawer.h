#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"
#include "render/DrawParams.h"
#include "render/DrawTypes.h"

namespace orv {

class TBitmap;
class TDrawItem;
class TFilterParams;
class TImage;
class TPlatformWindow;

// The output device was lost: the caller attaches the target again.
ORV_EXCEPTION(EDeviceLost, TCommonException);
// The output device failed for any other reason.
ORV_EXCEPTION(EDeviceError, TCommonException);

// Stages reported to the stage callback, in the order a frame passes them.
enum class TDrawStage : int32_t {
  FrameBegins = 0,
  ItemBegins = 1,
  ItemDrawn = 2,
  FrameEnds = 3,
};

class TDeviceDrawer;
// Called on the drawing thread with the drawer, the item (null for the frame stages) and the
// stage. Its result is the status BeginFrame returns.
using TStageCallback = std::function<bool(TDeviceDrawer&, TDrawItem*, TDrawStage)>;

// Where a picture lands: corners of the drawn quadrilateral in target pixels, in the order
// top-left, top-right, bottom-right, bottom-left of the source rectangle.
struct TImageQuad {
  TPointF Corners[4];
};

// Maps the picture (or its source rectangle) onto the target. A pixel (u, v) of level `level`
// lands on P + (u * 2^level - anchor.x) * X + (v * 2^level - anchor.y) * Y, with the offset added
// to P. levelWidth and levelHeight are the size of the chosen level's bitmap; a non-empty source
// rectangle is given in level-0 pixels.
TImageQuad PlaceImage(const TVector3F& position, TPointF offset, const TVector3F& xAxis,
                      const TVector3F& yAxis, TPointF anchor, int32_t level, int32_t levelWidth,
                      int32_t levelHeight, const TRect& sourceRect);
// Corners of a box: the first corner is P + offset - anchor.x * X - anchor.y * Y, and the box spans
// WidthFactor * X and HeightFactor * Y.
TImageQuad PlaceBox(const TVector3F& position, TPointF offset, TPointF anchor,
                    const TBoxDrawParams& params, const TVector3F& yAxis, const TVector3F& xAxis);
// The slide area centred in the viewport (rounding halves to even); none for an empty viewport.
std::optional<TRect> CentreSlideArea(const TRect& viewport, int32_t width, int32_t height);

// The one interface through which everything on screen is drawn. A drawer owns one output
// target; it is created detached and made ready by AttachTarget. Drawing operations are issued
// on the engine thread between BeginFrame and Present, which the outermost DrawItem brackets.
// AttachTarget, DetachTarget, PrepareImage, ReleaseImage and ReleaseBoxCache may be called from the
// slide loader thread and take the drawer's target lock in the implementations.
class TDeviceDrawer : public TCommonObject {
 public:
  ORV_CLASS_NAME(TDeviceDrawer)
  ~TDeviceDrawer() override;

  // Calls the stage callback with FrameBegins and returns its result. Drawers prepare the frame
  // first.
  virtual bool BeginFrame();
  // Calls the stage callback with FrameEnds.
  virtual void EndFrame(TDrawItem* lastItem);
  // Shows the finished frame; in capture mode the frame is only finished.
  virtual void Present() = 0;
  // Stores the viewport; an empty rectangle means the whole target rectangle.
  virtual void SetViewport(const TRect& rect);
  virtual TRect GetOutputRect() = 0;
  // Depth of the render-target stack: 1 drawing straight to the output, more while drawing
  // off-screen, 0 without a device.
  virtual int32_t GetRedirectDepth() = 0;
  // Pass 0..3 of depth-buffered drawing; both drawers draw every pass normally.
  virtual void SetDepthPass(int32_t pass) = 0;
  // Binds the drawer to a window (borrowed; it outlives the attachment) and sets the target
  // rectangle; an empty rectangle leaves the drawer not ready.
  virtual void AttachTarget(TPlatformWindow* window, const TRect& rect, bool exclusive) = 0;
  virtual void DetachTarget() = 0;
  // Builds what the drawer needs to draw the picture with these parameters later.
  virtual void PrepareImage(TImage& image, const TImageDrawParams& params) = 0;
  // Frees the objects of this drawer kind attached to the picture; null does nothing.
  virtual void ReleaseImage(TImage* image) = 0;
  // Frees the software cache held in the box parameters and clears the reference.
  virtual void ReleaseBoxCache(TBoxDrawParams& params) = 0;
  // Size of the slide area, centred in the viewport; transitions use that area.
  virtual void SetSlideSize(int32_t width, int32_t height) = 0;
  // Marks a rectangle dirty. The base does nothing.
  virtual void Invalidate(const TRect& rect);
  virtual void Clear(TDrawColor color) = 0;
  // Fills a rectangle in target coordinates.
  virtual void FillRect(TDrawColor color, const TRect& rect) = 0;
  // Like Clear, and also resets any depth buffer.
  virtual void ClearAll(TDrawColor color) = 0;
  // Stores a global translation added to every picture and box; returns whether it is not zero.
  virtual bool SetOffset(float x, float y);
  // Draws an item: the outermost call brackets a whole frame under the process-wide draw lock,
  // nested calls only report the item stages around its Draw.
  virtual void DrawItem(TDrawItem& item);
  // One frame of a transition. Parameters that are not a TOrvFilter (or null) draw the outgoing
  // item alone; noEffect shows the outgoing item while the incoming one waits for its start.
  virtual void DrawTransition(TDrawItem* outgoing, TDrawItem* incoming, bool noEffect,
                              TFilterParams* params) = 0;
  virtual void DrawImage(TImage& image, const TVector3F& position, const TImageDrawParams& params,
                         const TVector3F& yAxis, const TVector3F& xAxis, TPointF anchor) = 0;
  // Draws nothing when the opacity is not above 0.
  virtual void DrawBox(const TVector3F& position, TPointF anchor, TBoxDrawParams& params,
                       const TVector3F& yAxis, const TVector3F& xAxis) = 0;
  virtual void FillRectF(TPointF topLeft, TPointF bottomRight, TDrawColor color) = 0;
  // Draws the viewport's children so that they show only through its masks. The fill picture may
  // be null.
  virtual void DrawMasked(TDrawItem& viewport, const std::vector<TMaskEntry>& masks,
                          TImage* fillPicture, TDrawColor fillColor, int32_t fillMode,
                          int32_t lastIndex) = 0;
  // In capture mode copies the finished frame into the bitmap and returns true; outside capture
  // mode returns true and copies nothing.
  virtual bool CopyToBitmap(TBitmap& bitmap) = 0;
  // A new picture of the target rectangle's size in "R8G8B8" filled by CopyToBitmap; null when
  // the copy fails or the target is empty.
  virtual std::unique_ptr<TImage> CaptureFrame();
  // Stores an optional logical canvas: the rectangle taken in a space of the given size.
  virtual void SetLogicalRect(const TRect& rect, TSize size);
  // Frees the system device so that the next AttachTarget makes a new one. The base does nothing.
  virtual void DropDevice();
  // Converts the source rectangle of animation frame (column, row) to the drawer's own storage
  // of frame pictures. The base leaves it unchanged.
  virtual void AdjustFrameRect(TRect& rect, int32_t column, int32_t row);

  // The viewport when not empty, else the target rectangle.
  TRect GetViewport() const;
  // The logical rectangle when not empty, else the target rectangle.
  TRect GetLogicalRect() const;
  // The logical size when both sides are positive, else the target rectangle's size.
  TSize GetLogicalSize() const;
  // Fills, opaque, the four bands between the viewport and the target rectangle grown by one
  // pixel on every side, through FillRect.
  void FillOutsideViewport(TDrawColor color);

  // Must be set before the first frame.
  void SetStageCallback(TStageCallback callback) { m_stageCallback = std::move(callback); }
  bool TargetReady() const { return m_targetReady; }
  bool OffsetActive() const { return m_offsetActive; }
  TPointF Offset() const { return m_offset; }
  int32_t NestingDepth() const { return m_nestingDepth; }
  const TRect& TargetRect() const { return m_targetRect; }
  const TRect& ViewportRect() const { return m_viewportRect; }
  int32_t DepthPass() const { return m_depthPass; }
  // Set by the engine while it renders a frame only to capture it.
  bool CaptureMode() const { return m_captureMode; }
  void SetCaptureMode(bool captureMode) { m_captureMode = captureMode; }

  // Held for the whole of every outermost DrawItem, so one frame is drawn at a time in the
  // process.
  static std::recursive_mutex& DrawLock();

 protected:
  // Calls the stage callback; a missing callback is a programming error.
  bool CallStage(TDrawItem* item, TDrawStage stage);

  // For the implementations: the target rectangle and readiness set by AttachTarget.
  void SetTarget(const TRect& rect) {
    m_targetRect = rect;
    m_targetReady = !rect.IsEmpty();
    m_depthPass = 0;
  }
  void ClearTargetReady() { m_targetReady = false; }
  // For drawers that run their own DrawItem: the counter NestingDepth reads.
  int32_t& NestingCounter() { return m_nestingDepth; }
  void StoreDepthPass(int32_t pass) { m_depthPass = pass; }

 private:
  bool m_targetReady = false;
  bool m_offsetActive = false;
  TPointF m_offset;
  int32_t m_nestingDepth = 0;
  TRect m_logicalRect;
  TSize m_logicalSize;
  TRect m_targetRect;
  TRect m_viewportRect;
  int32_t m_depthPass = 0;
  bool m_captureMode = false;
  TStageCallback m_stageCallback;
};

}  // namespace orv
