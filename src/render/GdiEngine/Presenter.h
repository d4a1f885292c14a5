#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CommonObject.h"
#include "graphics/Geometry.h"

namespace orv {

class TSdlSurfacePresenter;

// Where the software renderer shows its frames: a rectangle of pixels in target coordinates
// that accepts copied runs of 32-bit BGRX pixels and solid fills. Called on the engine thread
// between BeginUpdate and EndUpdate, once per presented frame.
class TSurfacePresenter {
 public:
  virtual ~TSurfacePresenter() = default;

  // Size of the target in pixels.
  virtual TSize Size() const = 0;
  // Starts a frame's updates. True when the target lost what was shown (it was recreated,
  // resized or its pixels moved): the caller then copies the whole frame.
  virtual bool BeginUpdate() = 0;
  // Copies width x height pixels (32-bit BGRX, rows pitch pixels apart) to (x, y); the part
  // outside the target is dropped.
  virtual void CopyPixels(int32_t x, int32_t y, const uint32_t* pixels, int64_t pitch,
                          int32_t width, int32_t height) = 0;
  // Fills the rectangle (clipped to the target) with a colour, red in bits 16..23.
  virtual void FillRect(const TRect& rect, uint32_t colour) = 0;
  // Shows what was updated since BeginUpdate.
  virtual void EndUpdate() = 0;
};

// A presenter that keeps the frame in memory: headless renders and tests.
class TMemoryPresenter : public TSurfacePresenter {
 public:
  TMemoryPresenter(int32_t width, int32_t height);

  TSize Size() const override { return {m_width, m_height}; }
  bool BeginUpdate() override;
  void CopyPixels(int32_t x, int32_t y, const uint32_t* pixels, int64_t pitch, int32_t width,
                  int32_t height) override;
  void FillRect(const TRect& rect, uint32_t colour) override;
  void EndUpdate() override {}

  // The frame as shown: 32-bit pixels, red in bits 16..23, top row first.
  const std::vector<uint32_t>& Frame() const { return m_frame; }
  uint32_t Pixel(int32_t x, int32_t y) const {
    return m_frame[size_t(y) * size_t(m_width) + size_t(x)] & 0x00FFFFFFu;
  }
  // Makes the next BeginUpdate ask for the whole frame, as a recreated window does.
  void RequestFullFrame() { m_fullFrame = true; }
  // Pixels written by copies and fills since the last ResetCounters (for tests of
  // incremental presenting).
  int64_t PixelsWritten() const { return m_pixelsWritten; }
  void ResetCounters() { m_pixelsWritten = 0; }

 private:
  int32_t m_width;
  int32_t m_height;
  std::vector<uint32_t> m_frame;
  bool m_fullFrame = true;
  int64_t m_pixelsWritten = 0;
};

// Presents into an SDL window surface (the platform object, borrowed: it outlives this
// presenter). Recreating the window means making a new platform object and a new presenter.
class TWindowSurfacePresenter : public TSurfacePresenter {
 public:
  explicit TWindowSurfacePresenter(TSdlSurfacePresenter& window) : m_window(window) {}

  TSize Size() const override;
  bool BeginUpdate() override;
  void CopyPixels(int32_t x, int32_t y, const uint32_t* pixels, int64_t pitch, int32_t width,
                  int32_t height) override;
  void FillRect(const TRect& rect, uint32_t colour) override;
  void EndUpdate() override;

 private:
  TSdlSurfacePresenter& m_window;
};

}  // namespace orv
