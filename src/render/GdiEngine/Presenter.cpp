/*
 * Implements the in-memory presenter, which clips every write to its frame buffer and counts the
 * pixels written, and the window presenter, which forwards each call to the SDL platform object.
 */
#include "render/GdiEngine/Presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/SdlSurfacePresenter.h"

namespace orv {

TMemoryPresenter::TMemoryPresenter(int32_t width, int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_frame(size_t(m_width) * size_t(m_height), 0) {}

bool TMemoryPresenter::BeginUpdate() {
  // The first call returns true because m_fullFrame starts set; later calls return false until
  // RequestFullFrame.
  return std::exchange(m_fullFrame, false);
}

void TMemoryPresenter::CopyPixels(int32_t x, int32_t y, const uint32_t* pixels, int64_t pitch,
                                  int32_t width, int32_t height) {
  const TRect r = TRect::FromXYWH(x, y, width, height).Intersect(TRect{0, 0, m_width, m_height});
  if (r.IsEmpty()) return;
  for (int32_t row = r.Top; row < r.Bottom; ++row) {
    // The pitch counts pixels; the source start moves by how far clipping shifted the corner, so x
    // of -5 starts 5 pixels into each source row.
    const uint32_t* src = pixels + (row - y) * pitch + (r.Left - x);
    std::memcpy(&m_frame[size_t(row) * size_t(m_width) + size_t(r.Left)], src,
                size_t(r.Width()) * 4);
  }
  // Only the clipped area counts.
  m_pixelsWritten += r.Width() * r.Height();
}

void TMemoryPresenter::FillRect(const TRect& rect, uint32_t colour) {
  const TRect r = rect.Intersect(TRect{0, 0, m_width, m_height});
  if (r.IsEmpty()) return;
  for (int32_t row = r.Top; row < r.Bottom; ++row) {
    uint32_t* dst = &m_frame[size_t(row) * size_t(m_width)];
    // The unused fourth byte is cleared, so stored pixels agree with what Pixel returns.
    std::fill(dst + r.Left, dst + r.Right, colour & 0x00FFFFFFu);
  }
  m_pixelsWritten += r.Width() * r.Height();
}

TSize TWindowSurfacePresenter::Size() const {
  return m_window.Size();
}

bool TWindowSurfacePresenter::BeginUpdate() {
  return m_window.BeginUpdate();
}

void TWindowSurfacePresenter::CopyPixels(int32_t x, int32_t y, const uint32_t* pixels,
                                         int64_t pitch, int32_t width, int32_t height) {
  m_window.CopyPixels(x, y, pixels, pitch, width, height);
}

void TWindowSurfacePresenter::FillRect(const TRect& rect, uint32_t colour) {
  // The rectangle goes to the window as its four edges, not as a position and size.
  m_window.FillRect(rect.Left, rect.Top, rect.Right, rect.Bottom, colour);
}

void TWindowSurfacePresenter::EndUpdate() {
  m_window.EndUpdate();
}

}  // namespace orv
