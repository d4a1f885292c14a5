#include "render/GdiEngine/AffinnType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/GdiEngine/Affinn.h"

namespace orv {
namespace {

TRef<TAffinnSource> NoiseSource(uint32_t seed, int32_t w, int32_t h, bool alpha) {
  std::mt19937 random(seed);
  auto source = MakeRef<TAffinnSource>(w, h, alpha);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) source->MutableRow(y)[x] = uint32_t(random()) | 0xFF000000u;
  return source;
}

TRef<TAffinn> PlacedItem(TAffinnType& layer, TRef<TAffinnSource> source, TPointF position,
                         float scale) {
  auto item = MakeRef<TAffinn>();
  const TRect rect{0, 0, source->Width(), source->Height()};
  item->SetSource(std::move(source));
  item->SetLook(affinn::TSampling::CentreBilinear, rect, false, 0);
  layer.AddItem(item, position, TPointF{scale, 0}, TPointF{0, scale});
  return item;
}

std::vector<uint32_t> Pixels(TAffinnType& layer) {
  const affinn::TTargetView view = layer.Surface().View();
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < view.Height; ++y)
    pixels.insert(pixels.end(), view.Row(y), view.Row(y) + view.Width);
  return pixels;
}

// A 32-bit picture whose every pixel is opaque covers the cells it fills, as a picture without
// alpha does: the picture below is not drawn there and the frame is the same pixel for pixel.
// One pixel that is not fully opaque takes the cover away.
TEST(AffinnType, OpaqueThirtyTwoBitPictureCoversLikeOneWithoutAlpha) {
  struct TCase {
    const char* Name;
    bool Alpha;
    uint32_t CornerAlpha;
    bool Covers;
  };
  const TCase cases[] = {
      {"without alpha", false, 0xFF, true},
      {"32-bit, every pixel opaque", true, 0xFF, true},
      {"32-bit, one pixel at 254", true, 0xFE, false},
  };
  std::vector<uint32_t> withoutAlpha;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAffinnType layer(64, 48);
    PlacedItem(layer, NoiseSource(1, 40, 30, false), TPointF{0, 0}, 2);
    TRef<TAffinnSource> top = NoiseSource(2, 20, 16, c.Alpha);
    top->MutableRow(0)[0] = (top->MutableRow(0)[0] & 0x00FFFFFFu) | (c.CornerAlpha << 24);
    PlacedItem(layer, top, TPointF{10.3f, 7.6f}, 2);
    layer.Render();
    // Cell (3, 2) spans x 24..31, y 16..23, inside the top picture's 40 x 32 pixels.
    EXPECT_EQ(layer.Surface().Cell(3, 2).Cover, c.Covers ? 1 : 0);
    const std::vector<uint32_t> pixels = Pixels(layer);
    if (withoutAlpha.empty()) {
      withoutAlpha = pixels;
    } else if (c.Covers) {
      EXPECT_EQ(pixels, withoutAlpha);
    }
  }
}

// An opaque picture whose source rectangle narrows in place no longer covers, nor shows in, the
// part it left: the next frame equals a fresh layer's.
TEST(AffinnType, NarrowedSourceRectangleRedrawsWhatItLeft) {
  const TRef<TAffinnSource> source = NoiseSource(3, 20, 16, false);
  auto draw = [&source](TAffinnType& layer, const TRect& rect) {
    auto item = MakeRef<TAffinn>();
    item->SetSource(source);
    item->SetLook(affinn::TSampling::Nearest, rect, false, 0);
    layer.AddItem(item, TPointF{3.5f, 2.25f}, TPointF{2, 0}, TPointF{0, 2});
    return item;
  };
  TAffinnType layer(64, 48);
  TRef<TAffinn> item = draw(layer, TRect{0, 0, 20, 16});
  layer.Render();
  layer.EndLayerFrame();
  item->SetLook(affinn::TSampling::Nearest, TRect{0, 0, 8, 16}, false, 0);
  layer.AddItem(item, TPointF{3.5f, 2.25f}, TPointF{2, 0}, TPointF{0, 2});
  layer.Render();
  TAffinnType fresh(64, 48);
  draw(fresh, TRect{0, 0, 8, 16});
  fresh.Render();
  EXPECT_EQ(Pixels(layer), Pixels(fresh));
}

// A still opaque background covers the cells redrawn for a translucent picture moving over it
// (they are not cleared and nothing below it is drawn there), and the frame equals a fresh
// layer's.
TEST(AffinnType, StillOpaqueItemCoversCellsRedrawnForOthers) {
  const TRef<TAffinnSource> background = NoiseSource(4, 40, 30, true);
  const TRef<TAffinnSource> picture = NoiseSource(5, 6, 5, false);
  auto frame = [&](TAffinnType& layer, TRef<TAffinn>& below, TRef<TAffinn>& moving, float x) {
    if (!below) below = MakeRef<TAffinn>();
    if (!moving) moving = MakeRef<TAffinn>();
    below->SetSource(background);
    below->SetLook(affinn::TSampling::CentreBilinear, TRect{0, 0, 40, 30}, false, 0);
    layer.AddItem(below, TPointF{0, 0}, TPointF{2, 0}, TPointF{0, 2});
    moving->SetSource(picture);
    moving->SetLook(affinn::TSampling::CentreBilinear, TRect{0, 0, 6, 5}, false, 0);
    moving->SetOpacity(128);
    layer.AddItem(moving, TPointF{x, 12.5f}, TPointF{3, 0}, TPointF{0, 3});
    layer.Render();
  };
  TAffinnType layer(64, 48);
  TRef<TAffinn> below, moving;
  frame(layer, below, moving, 5.5f);
  layer.EndLayerFrame();
  frame(layer, below, moving, 30.25f);
  // Cell (4, 2) (x 32..39, y 16..23) lies inside the moved picture and the background.
  EXPECT_TRUE(layer.Surface().Cell(4, 2).Redraw);
  EXPECT_EQ(layer.Surface().Cell(4, 2).Cover, 0);
  TAffinnType fresh(64, 48);
  TRef<TAffinn> freshBelow, freshMoving;
  frame(fresh, freshBelow, freshMoving, 30.25f);
  EXPECT_EQ(Pixels(layer), Pixels(fresh));
}

}  // namespace
}  // namespace orv
