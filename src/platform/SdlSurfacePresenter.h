#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Geometry.h"

namespace orv {

// Shows frames of the software renderer in an SDL window through the window's surface: copied
// runs go into the surface's pixels and exactly the updated rectangles are pushed to the screen.
// Engine thread only (SDL's window surface may be touched by the thread that presents).
//
// A window that has a surface cannot later be used with OpenGL; a drawer switching to the GPU
// path recreates the window, and with it this object.
class TSdlSurfacePresenter {
 public:
  // Presents into sdlWindow (an SDL_Window*, borrowed: it outlives this object).
  explicit TSdlSurfacePresenter(void* sdlWindow);
  ~TSdlSurfacePresenter();
  TSdlSurfacePresenter(const TSdlSurfacePresenter&) = delete;
  TSdlSurfacePresenter& operator=(const TSdlSurfacePresenter&) = delete;

  // A hidden window of its own (initialising SDL video on first use), for headless renders and
  // tests; null when no video driver can be opened.
  static std::unique_ptr<TSdlSurfacePresenter> CreateHidden(int32_t width, int32_t height);

  // The window surface's size (0 x 0 when it has none).
  TSize Size();
  // Fetches the window surface. True when it is not the one of the last frame (first frame,
  // resize, recreated surface or moved pixels): the caller copies the whole frame.
  bool BeginUpdate();
  // Copies 32-bit BGRX pixels into the surface, converting to its format, clipped to it.
  void CopyPixels(int32_t x, int32_t y, const uint32_t* pixels, int64_t pitch, int32_t width,
                  int32_t height);
  // Fills a rectangle (left, top, right, bottom; clipped) with a colour, red in bits 16..23.
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
  // Pushes the updated rectangles to the screen (SDL_UpdateWindowSurfaceRects).
  void EndUpdate();

  // The pixel at (x, y) of the window surface, red in bits 16..23; for tests and checks.
  uint32_t ReadPixel(int32_t x, int32_t y);
  // Rectangles pushed by the last EndUpdate, as (left, top, right, bottom).
  const std::vector<TRect>& LastUpdate() const { return m_lastUpdate; }

 private:
  void* m_window = nullptr;
  bool m_ownsWindow = false;
  // What the last frame wrote to, to notice a surface that moved or changed size.
  void* m_surface = nullptr;
  void* m_pixels = nullptr;
  TSize m_size;
  std::vector<TRect> m_pending;
  std::vector<TRect> m_lastUpdate;
};

}  // namespace orv
