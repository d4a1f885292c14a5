/*
 * Drives two drawer rigs through the same five frames, one presenting into a hidden SDL window and
 * one into a memory presenter, and compares every pixel of the two after each frame. Each rig
 * draws its own copies of the pictures, so the two drawers never share an image. The third frame
 * repeats the second's move, which is where the window must report an empty last update.
 */
#include "render/GdiEngine/Presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/SdlSurfacePresenter.h"
#include "render/GdiEngine/RenderTestUtil.h"

namespace orv {
namespace {

using test::MakePicture;
using test::SolidPicture;
using test::V;

// Sets up a drawer the same way for either presenter, so any pixel difference comes from the
// presenter alone.
struct TWindowRig {
  TAffinnDrawer Drawer;
  explicit TWindowRig(TSurfacePresenter& presenter, TRect target, TRect viewport) {
    // Answering true lets every frame go ahead.
    Drawer.SetStageCallback([](TDeviceDrawer&, TDrawItem*, TDrawStage) { return true; });
    Drawer.SetPresenter(&presenter);
    Drawer.AttachTarget(nullptr, target, false);
    Drawer.SetViewport(viewport);
    Drawer.SetBackgroundColor(0x204080);
  }
};

// The window (SDL's dummy video driver, or a real display) shows the same pixels as the memory
// presenter after every frame, including the background bands outside the viewport, and a
// frame without changes pushes nothing.
TEST(WindowSurfacePresenter, ShowsTheSamePixelsAsMemory) {
  // Null when no video driver is available, in which case the test is skipped rather than failed.
  auto window = TSdlSurfacePresenter::CreateHidden(48, 40);
  if (!window) GTEST_SKIP() << "no video driver";
  // Both rigs and the memory presenter take the window's actual size, so the comparison covers the
  // same area.
  const TSize size = window->Size();
  ASSERT_GT(size.Width, 0);
  TWindowSurfacePresenter windowPresenter(*window);
  TMemoryPresenter memory(size.Width, size.Height);
  const TRect target{0, 0, size.Width, size.Height};
  // Leaves background bands of 5 pixels on the left, 3 on the top, 6 on the right and 4 at the
  // bottom; for a 48 x 40 window the viewport is (5, 3, 42, 36).
  const TRect viewport{5, 3, size.Width - 6, size.Height - 4};
  TWindowRig shown(windowPresenter, target, viewport);
  TWindowRig kept(memory, target, viewport);

  auto picture = MakePicture(20, 16, true, [](int32_t x, int32_t y) {
    // Alpha runs from 40 at x = 0 to 230 at x = 19, so every pixel is translucent.
    return uint32_t(40 + x * 10) << 24 | uint32_t(x * 12) << 16 | uint32_t(y * 15) << 8 | 0x55u;
  });
  auto copy = picture->CreateCopy();
  auto back = SolidPicture(8, 8, 0xFF306090);
  auto backCopy = back->CreateCopy();
  auto frame = [&](TAffinnDrawer& drawer, TImage& p, TImage& b, float x, float angle) {
    test::TFuncItem item([&](TDeviceDrawer& d) {
      TImageDrawParams params;
      // Axes of length 3 stretch the 8 x 8 solid picture to 24 pixels square.
      d.DrawImage(b, V(10, 8), params, V(0, 3), V(3, 0), TPointF{});
      params.SmoothEdges = true;
      // The two axes rotate the picture by the angle, about the anchor (10, 8), half of its 20 x
      // 16 size.
      d.DrawImage(p, V(x, 12), params, V(-std::sin(angle), std::cos(angle)),
                  V(std::cos(angle), std::sin(angle)), TPointF{10, 8});
    });
    drawer.DrawItem(item);
  };
  // The third entry repeats the second.
  const float moves[][2] = {{20, 0}, {22.5f, 0.3f}, {22.5f, 0.3f}, {30, -0.5f}, {12, 1}};
  for (size_t i = 0; i < std::size(moves); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    frame(shown.Drawer, *picture, *back, moves[i][0], moves[i][1]);
    frame(kept.Drawer, *copy, *backCopy, moves[i][0], moves[i][1]);
    // Nothing changed since the previous frame, so the window must have pushed no area.
    if (i == 2) {
      EXPECT_TRUE(window->LastUpdate().empty());
    }
    for (int32_t y = 0; y < size.Height; ++y)
      for (int32_t x = 0; x < size.Width; ++x)
        ASSERT_EQ(window->ReadPixel(x, y), memory.Pixel(x, y)) << x << "," << y;
  }
  // (1, 1) lies in the left and top bands outside the viewport, so it keeps the background colour.
  EXPECT_EQ(memory.Pixel(1, 1), 0x204080u);
}

}  // namespace
}  // namespace orv
