/*
 * Each override appends one text line to Calls and, where the base class keeps state, forwards to
 * it, so a test can check both the order of calls and the resulting target, viewport and offset.
 * Tests steer the outcomes through BeginFrameStatus and CopyResult. Drawing calls store nothing
 * besides their line.
 */
#pragma once

// A drawer for tests that logs every call with its arguments, one line per call, and otherwise
// keeps only the base state (target, viewport, offset). Header-only so that the tests of any
// subsystem above the renderer can include it as "render/RecordingDrawer.h".

#include <cstdio>
#include <string>
#include <vector>

#include "render/DeviceDrawer.h"
#include "render/DrawItem.h"
#include "render/OrvFilter.h"

namespace orv::test {

// %g keeps lines short: 2.0 prints as "2" and 1.5 as "1.5".
inline std::string FormatFloat(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

inline std::string FormatRect(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
         std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

inline std::string FormatPoint(TPointF p) {
  return "(" + FormatFloat(p.X) + "," + FormatFloat(p.Y) + ")";
}

inline std::string FormatVector(const TVector3F& v) {
  return "(" + FormatFloat(v.X) + "," + FormatFloat(v.Y) + "," + FormatFloat(v.Z) + ")";
}

// Eight upper-case hex digits with leading zeros, so 0x204080 prints as "00204080".
inline std::string FormatColor(TDrawColor color) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", color);
  return text;
}

// Booleans print as 0 or 1 through std::to_string.
inline std::string FormatImageParams(const TImageDrawParams& p) {
  return "opacity=" + FormatFloat(p.Opacity) + " level=" + std::to_string(p.Level) +
         " filter=" + std::to_string(int(p.Filtering)) + " src=" + FormatRect(p.SourceRect) +
         " smooth=" + std::to_string(p.SmoothEdges) + " blur=" + std::to_string(p.SimpleBlur) +
         " tint=" + std::to_string(p.Tint) + ":" + FormatColor(p.TintColor) +
         " mip=" + std::to_string(p.MipLevels) + " frames=" + std::to_string(p.FrameColumns) + "x" +
         std::to_string(p.FrameRows);
}

inline std::string FormatBoxParams(const TBoxDrawParams& p) {
  return "fill=" + std::to_string(int(p.FillType)) + " colors=" + FormatColor(p.FirstColor) + "," +
         FormatColor(p.SecondColor) + " opacity=" + FormatFloat(p.Opacity) +
         " factors=" + std::to_string(p.WidthFactor) + "x" + std::to_string(p.HeightFactor) +
         " aspect=" + FormatFloat(p.Aspect) + " smooth=" + std::to_string(p.SmoothEdges);
}

class TRecordingDrawer : public TDeviceDrawer {
 public:
  // Installs a stage callback that records the stages, so that DrawItem may be used at once.
  TRecordingDrawer() {
    // Returning BeginFrameStatus lets a test make frames fail by setting it false before drawing.
    SetStageCallback([this](TDeviceDrawer&, TDrawItem* item, TDrawStage stage) {
      Record("Stage " + std::to_string(int(stage)) + (item != nullptr ? " item" : ""));
      return BeginFrameStatus;
    });
  }

  // The calls so far, oldest first.
  std::vector<std::string> Calls;
  // What the stage callback answers (and so what BeginFrame returns).
  bool BeginFrameStatus = true;
  // What CopyToBitmap answers.
  bool CopyResult = true;

  void Record(std::string line) { Calls.push_back(std::move(line)); }
  void ClearCalls() { Calls.clear(); }

  // Logged before the base call, so any stage the base raises appears after this line.
  bool BeginFrame() override {
    Record("BeginFrame");
    return TDeviceDrawer::BeginFrame();
  }
  void EndFrame(TDrawItem* lastItem) override {
    Record(std::string("EndFrame") + (lastItem != nullptr ? " item" : ""));
    TDeviceDrawer::EndFrame(lastItem);
  }
  // Only logs; the base is not called.
  void Present() override { Record(CaptureMode() ? "Present capture" : "Present"); }
  void SetViewport(const TRect& rect) override {
    Record("SetViewport " + FormatRect(rect));
    TDeviceDrawer::SetViewport(rect);
  }
  // Reports the rect last passed to AttachTarget.
  TRect GetOutputRect() override { return TargetRect(); }
  int32_t GetRedirectDepth() override { return 0; }
  void SetDepthPass(int32_t pass) override {
    Record("SetDepthPass " + std::to_string(pass));
    StoreDepthPass(pass);
  }
  // The window is ignored; the rect is stored so TargetRect and GetOutputRect reflect it.
  void AttachTarget(TPlatformWindow*, const TRect& rect, bool exclusive) override {
    Record("AttachTarget " + FormatRect(rect) + (exclusive ? " exclusive" : ""));
    SetTarget(rect);
  }
  void DetachTarget() override {
    Record("DetachTarget");
    ClearTargetReady();
  }
  void PrepareImage(TImage&, const TImageDrawParams& params) override {
    Record("PrepareImage " + FormatImageParams(params));
  }
  void ReleaseImage(TImage* image) override {
    Record(std::string("ReleaseImage") + (image == nullptr ? " null" : ""));
  }
  // Resets the cache as a real drawer would, so params hold no cache after the call.
  void ReleaseBoxCache(TBoxDrawParams& params) override {
    Record("ReleaseBoxCache");
    params.SoftwareCache.Reset();
  }
  void SetSlideSize(int32_t width, int32_t height) override {
    Record("SetSlideSize " + std::to_string(width) + "x" + std::to_string(height));
  }
  void Invalidate(const TRect& rect) override { Record("Invalidate " + FormatRect(rect)); }
  void Clear(TDrawColor color) override { Record("Clear " + FormatColor(color)); }
  void FillRect(TDrawColor color, const TRect& rect) override {
    Record("FillRect " + FormatColor(color) + " " + FormatRect(rect));
  }
  void ClearAll(TDrawColor color) override { Record("ClearAll " + FormatColor(color)); }
  bool SetOffset(float x, float y) override {
    Record("SetOffset " + FormatPoint(TPointF{x, y}));
    return TDeviceDrawer::SetOffset(x, y);
  }
  // The depth is read before the base runs the item, so it shows the nesting at entry.
  void DrawItem(TDrawItem& item) override {
    Record("DrawItem depth=" + std::to_string(NestingDepth()));
    TDeviceDrawer::DrawItem(item);
  }
  void DrawTransition(TDrawItem* outgoing, TDrawItem* incoming, bool noEffect,
                      TFilterParams* params) override {
    // "-" marks a missing item, so every line keeps the same layout.
    std::string line = "DrawTransition";
    line += outgoing != nullptr ? " out" : " -";
    line += incoming != nullptr ? " in" : " -";
    if (noEffect) line += " noeffect";
    // Effect details are logged only when the params are a TOrvFilter; other params add nothing.
    if (auto* filter = dynamic_cast<TOrvFilter*>(params)) {
      line += " class=" + std::to_string(filter->EffectClass) +
              " number=" + std::to_string(filter->EffectNumber) +
              " duration=" + FormatFloat(filter->DurationMs) +
              " elapsed=" + FormatFloat(filter->ElapsedMs);
    }
    Record(line);
  }
  void DrawImage(TImage&, const TVector3F& position, const TImageDrawParams& params,
                 const TVector3F& yAxis, const TVector3F& xAxis, TPointF anchor) override {
    // The x axis is logged before the y axis, although the arguments give y first.
    Record("DrawImage at " + FormatVector(position) + " x=" + FormatVector(xAxis) +
           " y=" + FormatVector(yAxis) + " anchor=" + FormatPoint(anchor) + " " +
           FormatImageParams(params));
  }
  void DrawBox(const TVector3F& position, TPointF anchor, TBoxDrawParams& params,
               const TVector3F& yAxis, const TVector3F& xAxis) override {
    Record("DrawBox at " + FormatVector(position) + " x=" + FormatVector(xAxis) + " y=" +
           FormatVector(yAxis) + " anchor=" + FormatPoint(anchor) + " " + FormatBoxParams(params));
  }
  void FillRectF(TPointF topLeft, TPointF bottomRight, TDrawColor color) override {
    Record("FillRectF " + FormatPoint(topLeft) + "-" + FormatPoint(bottomRight) + " " +
           FormatColor(color));
  }
  void DrawMasked(TDrawItem&, const std::vector<TMaskEntry>& masks, TImage* fillPicture,
                  TDrawColor fillColor, int32_t fillMode, int32_t lastIndex) override {
    std::string line = "DrawMasked masks=" + std::to_string(masks.size()) +
                       (fillPicture != nullptr ? " picture" : " -") +
                       " color=" + FormatColor(fillColor) + " mode=" + std::to_string(fillMode) +
                       " last=" + std::to_string(lastIndex);
    // One bracketed entry per mask, in the order given.
    for (const TMaskEntry& mask : masks) {
      line +=
          " [" + FormatVector(mask.Position) + " opacity=" + FormatFloat(mask.Params.Opacity) + "]";
    }
    Record(line);
  }
  // The bitmap is left untouched; only the answer is controlled.
  bool CopyToBitmap(TBitmap&) override {
    Record("CopyToBitmap");
    return CopyResult;
  }
  void SetLogicalRect(const TRect& rect, TSize size) override {
    Record("SetLogicalRect " + FormatRect(rect) + " " + std::to_string(size.Width) + "x" +
           std::to_string(size.Height));
    TDeviceDrawer::SetLogicalRect(rect, size);
  }
  void DropDevice() override { Record("DropDevice"); }
  // Only logs; the rect is not adjusted.
  void AdjustFrameRect(TRect& rect, int32_t column, int32_t row) override {
    Record("AdjustFrameRect " + FormatRect(rect) + " " + std::to_string(column) + "," +
           std::to_string(row));
  }
};

}  // namespace orv::test
