#pragma once

// Pictures, items and a drawer rig for the software renderer's tests.

#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "render/DrawItem.h"
#include "render/GdiEngine/AffinnDrawer.h"
#include "render/GdiEngine/Presenter.h"

namespace orv::test {

// A picture of w x h pixels from a function giving 0xAARRGGBB (alpha ignored without alpha).
inline std::unique_ptr<TImage> MakePicture(int32_t w, int32_t h, bool alpha,
                                           const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  InitGraphics();
  auto bitmap = std::make_unique<TDirectBitmap>(w, alpha ? &FormatA8R8G8B8() : &FormatR8G8B8(), h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y);
      if (alpha) {
        reinterpret_cast<uint32_t*>(row)[x] = p;
      } else {
        row[3 * x] = uint8_t(p);
        row[3 * x + 1] = uint8_t(p >> 8);
        row[3 * x + 2] = uint8_t(p >> 16);
      }
    }
  }
  return CreateImageFromBitmap(std::unique_ptr<TBitmap>(std::move(bitmap)), u"test");
}

inline std::unique_ptr<TImage> SolidPicture(int32_t w, int32_t h, uint32_t colour) {
  return MakePicture(w, h, (colour >> 24) != 0xFF, [colour](int32_t, int32_t) { return colour; });
}

class TFuncItem : public TDrawItem {
 public:
  explicit TFuncItem(std::function<void(TDeviceDrawer&)> draw) : m_draw(std::move(draw)) {}
  void Draw(TDeviceDrawer& drawer) override { m_draw(drawer); }
  void Set(std::function<void(TDeviceDrawer&)> draw) { m_draw = std::move(draw); }

 private:
  std::function<void(TDeviceDrawer&)> m_draw;
};

// A drawer attached to a memory presenter of the target size.
struct TDrawerRig {
  TMemoryPresenter Presenter;
  TAffinnDrawer Drawer;

  TDrawerRig(int32_t width, int32_t height, TRect viewport = {}) : Presenter(width, height) {
    Drawer.SetStageCallback([](TDeviceDrawer&, TDrawItem*, TDrawStage) { return true; });
    Drawer.SetPresenter(&Presenter);
    Drawer.AttachTarget(nullptr, TRect{0, 0, width, height}, false);
    if (!viewport.IsEmpty()) Drawer.SetViewport(viewport);
  }
  // Draws one frame made by the function.
  void Frame(const std::function<void(TDeviceDrawer&)>& draw) {
    TFuncItem item(draw);
    Drawer.DrawItem(item);
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return Presenter.Pixel(x, y); }
};

inline TVector3F V(float x, float y) {
  return TVector3F{x, y, 0};
}

}  // namespace orv::test
