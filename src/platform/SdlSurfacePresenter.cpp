/*
 * Copies software-rendered frames into an SDL window surface and pushes only the touched
 * rectangles to the screen. A frame is BeginUpdate, then any CopyPixels and FillRect calls, then
 * EndUpdate. Each copy or fill clips to the surface and records its rectangle in m_pending.
 * EndUpdate presents those rectangles and keeps them as LastUpdate. m_surface, m_pixels and m_size
 * remember what the last frame wrote to, so BeginUpdate can tell the caller to redraw everything.
 */
#include "platform/SdlSurfacePresenter.h"

#include <SDL.h>

#include <algorithm>

namespace orv {

namespace {

SDL_Window* Window(void* window) {
  return static_cast<SDL_Window*>(window);
}

}  // namespace

TSdlSurfacePresenter::TSdlSurfacePresenter(void* sdlWindow) : m_window(sdlWindow) {}

TSdlSurfacePresenter::~TSdlSurfacePresenter() {
  if (m_ownsWindow && m_window != nullptr) SDL_DestroyWindow(Window(m_window));
}

std::unique_ptr<TSdlSurfacePresenter> TSdlSurfacePresenter::CreateHidden(int32_t width,
                                                                         int32_t height) {
  // Starts SDL video directly when nothing has yet; zero or negative sizes are clamped to 1 x 1.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_Window* window = SDL_CreateWindow("orv", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        std::max(width, 1), std::max(height, 1), SDL_WINDOW_HIDDEN);
  if (window == nullptr) return nullptr;
  auto presenter = std::make_unique<TSdlSurfacePresenter>(window);
  // Set after construction so the destructor destroys this window; the public constructor leaves a
  // window borrowed.
  presenter->m_ownsWindow = true;
  return presenter;
}

TSize TSdlSurfacePresenter::Size() {
  SDL_Surface* surface = SDL_GetWindowSurface(Window(m_window));
  if (surface == nullptr) return {};
  return {surface->w, surface->h};
}

bool TSdlSurfacePresenter::BeginUpdate() {
  m_pending.clear();
  SDL_Surface* surface = SDL_GetWindowSurface(Window(m_window));
  // With no surface, copies and fills this frame do nothing. The cleared m_surface then makes the
  // next frame that has a surface report true again.
  if (surface == nullptr) {
    m_surface = nullptr;
    return true;
  }
  // Any change of surface object, pixel buffer or size forces a full copy.
  const bool moved = surface != m_surface || surface->pixels != m_pixels ||
                     surface->w != m_size.Width || surface->h != m_size.Height;
  m_surface = surface;
  m_pixels = surface->pixels;
  m_size = {surface->w, surface->h};
  return moved;
}

void TSdlSurfacePresenter::CopyPixels(int32_t x, int32_t y, const uint32_t* pixels, int64_t pitch,
                                      int32_t width, int32_t height) {
  auto* surface = static_cast<SDL_Surface*>(m_surface);
  if (surface == nullptr) return;
  const TRect r =
      TRect::FromXYWH(x, y, width, height).Intersect(TRect{0, 0, surface->w, surface->h});
  if (r.IsEmpty()) return;
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  // pitch counts uint32_t pixels, hence pitch * 4 bytes below. A copy at x = -5 is clipped to Left
  // 0, so src skips its first 5 pixels.
  const uint32_t* src = pixels + (r.Top - y) * pitch + (r.Left - x);
  auto* dst = static_cast<uint8_t*>(surface->pixels) + int64_t(r.Top) * surface->pitch +
              int64_t(r.Left) * surface->format->BytesPerPixel;
  // Our pixels are B, G, R, X in memory: SDL's XRGB8888 on little-endian machines.
  SDL_ConvertPixels(int(r.Width()), int(r.Height()), SDL_PIXELFORMAT_XRGB8888, src, int(pitch * 4),
                    surface->format->format, dst, surface->pitch);
  // Unlocks only a surface this call locked itself.
  if (locked) SDL_UnlockSurface(surface);
  m_pending.push_back(r);
}

void TSdlSurfacePresenter::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    uint32_t colour) {
  auto* surface = static_cast<SDL_Surface*>(m_surface);
  if (surface == nullptr) return;
  const TRect r = TRect{left, top, right, bottom}.Intersect(TRect{0, 0, surface->w, surface->h});
  if (r.IsEmpty()) return;
  const SDL_Rect rect{r.Left, r.Top, int(r.Width()), int(r.Height())};
  SDL_FillRect(
      surface, &rect,
      SDL_MapRGB(surface->format, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)));
  m_pending.push_back(r);
}

void TSdlSurfacePresenter::EndUpdate() {
  // Copied before the early return, so a frame that drew nothing leaves LastUpdate empty.
  m_lastUpdate = m_pending;
  if (m_surface == nullptr || m_pending.empty()) return;
  std::vector<SDL_Rect> rects;
  rects.reserve(m_pending.size());
  for (const TRect& r : m_pending)
    rects.push_back(SDL_Rect{r.Left, r.Top, int(r.Width()), int(r.Height())});
  SDL_UpdateWindowSurfaceRects(Window(m_window), rects.data(), int(rects.size()));
  m_pending.clear();
  // Some drivers hand out a new buffer after an update; the next frame then copies everything.
  SDL_Surface* surface = SDL_GetWindowSurface(Window(m_window));
  // Clearing m_surface makes the next BeginUpdate see a mismatch and return true.
  if (surface != m_surface || (surface != nullptr && surface->pixels != m_pixels))
    m_surface = nullptr;
}

uint32_t TSdlSurfacePresenter::ReadPixel(int32_t x, int32_t y) {
  SDL_Surface* surface = SDL_GetWindowSurface(Window(m_window));
  if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + int64_t(y) * surface->pitch +
                     int64_t(x) * surface->format->BytesPerPixel;
  uint32_t raw = 0;
  // The raw value is read at the surface's pixel width; three-byte pixels are assembled low byte
  // first.
  switch (surface->format->BytesPerPixel) {
    case 1:
      raw = *p;
      break;
    case 2:
      raw = *reinterpret_cast<const uint16_t*>(p);
      break;
    case 3:
      raw = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
      break;
    default:
      raw = *reinterpret_cast<const uint32_t*>(p);
      break;
  }
  if (locked) SDL_UnlockSurface(surface);
  uint8_t r = 0, g = 0, b = 0;
  SDL_GetRGB(raw, surface->format, &r, &g, &b);
  // Returned as 0x00RRGGBB whatever the surface format.
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

}  // namespace orv
