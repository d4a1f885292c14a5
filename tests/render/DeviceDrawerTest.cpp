#include "render/DeviceDrawer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "graphics/BitmapFactory.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "render/DrawItem.h"
#include "render/RecordingDrawer.h"

namespace orv {
namespace {

using test::TRecordingDrawer;
using ::testing::ElementsAre;

bool SameSize(TSize a, TSize b) {
  return a.Width == b.Width && a.Height == b.Height;
}

class TLambdaItem : public TDrawItem {
 public:
  explicit TLambdaItem(std::function<void(TDeviceDrawer&)> draw) : m_draw(std::move(draw)) {}
  void Draw(TDeviceDrawer& drawer) override { m_draw(drawer); }

 private:
  std::function<void(TDeviceDrawer&)> m_draw;
};

// The outermost DrawItem brackets a whole frame; a nested one only reports the item stages.
TEST(DeviceDrawer, OutermostDrawItemBracketsFrameNestedDoesNot) {
  TRecordingDrawer drawer;
  TLambdaItem child([](TDeviceDrawer& d) { d.Clear(0xFF112233); });
  TLambdaItem root([&](TDeviceDrawer& d) { d.DrawItem(child); });
  drawer.DrawItem(root);
  EXPECT_THAT(drawer.Calls,
              ElementsAre("DrawItem depth=0", "BeginFrame", "Stage 0", "Stage 1 item",
                          "DrawItem depth=1", "Stage 1 item", "Clear FF112233", "Stage 2 item",
                          "Stage 2 item", "EndFrame", "Stage 3", "Present"));
  EXPECT_EQ(drawer.NestingDepth(), 0);
}

// An item that throws leaves the depth restored and the process-wide draw lock free, so the next
// frame (on any thread) can be drawn.
TEST(DeviceDrawer, ThrowingItemRestoresDepthAndReleasesLock) {
  TRecordingDrawer drawer;
  TLambdaItem bad([](TDeviceDrawer&) { throw EDeviceLost(); });
  EXPECT_THROW(drawer.DrawItem(bad), EDeviceLost);
  EXPECT_EQ(drawer.NestingDepth(), 0);
  bool locked = false;
  std::thread other([&] {
    locked = TDeviceDrawer::DrawLock().try_lock();
    if (locked) TDeviceDrawer::DrawLock().unlock();
  });
  other.join();
  EXPECT_TRUE(locked);
  drawer.ClearCalls();
  TLambdaItem good([](TDeviceDrawer&) {});
  drawer.DrawItem(good);
  EXPECT_EQ(drawer.Calls.front(), "DrawItem depth=0");
  EXPECT_EQ(drawer.Calls.back(), "Present");
}

// Drawing with no stage callback is a programming error, reported before anything is drawn.
TEST(DeviceDrawer, MissingStageCallbackIsAssertion) {
  TRecordingDrawer drawer;
  drawer.SetStageCallback(nullptr);
  bool drawn = false;
  TLambdaItem item([&](TDeviceDrawer&) { drawn = true; });
  EXPECT_THROW(drawer.DrawItem(item), EAbort);
  EXPECT_FALSE(drawn);
  EXPECT_EQ(drawer.NestingDepth(), 0);
}

// BeginFrame hands back what the stage callback answers.
TEST(DeviceDrawer, BeginFrameReturnsStageStatus) {
  TRecordingDrawer drawer;
  drawer.BeginFrameStatus = false;
  EXPECT_FALSE(drawer.BeginFrame());
  drawer.BeginFrameStatus = true;
  EXPECT_TRUE(drawer.BeginFrame());
}

// Viewport, logical rectangle and logical size fall back to the target rectangle.
TEST(DeviceDrawer, FallbacksToTargetRect) {
  TRecordingDrawer drawer;
  const TRect target{10, 20, 110, 70};
  drawer.AttachTarget(nullptr, target, false);
  EXPECT_TRUE(drawer.TargetReady());
  EXPECT_EQ(drawer.GetViewport(), target);
  EXPECT_EQ(drawer.GetLogicalRect(), target);
  EXPECT_TRUE(SameSize(drawer.GetLogicalSize(), {100, 50}));

  drawer.SetViewport({20, 30, 60, 60});
  EXPECT_EQ(drawer.GetViewport(), (TRect{20, 30, 60, 60}));
  drawer.SetViewport({5, 5, 5, 9});  // empty
  EXPECT_EQ(drawer.GetViewport(), target);

  struct {
    const char* name;
    TRect rect;
    TSize size;
    TRect wantRect;
    TSize wantSize;
  } cases[] = {
      {"both set", {0, 0, 8, 6}, {800, 600}, {0, 0, 8, 6}, {800, 600}},
      {"empty rect", {3, 3, 3, 9}, {800, 600}, target, {800, 600}},
      {"zero width", {0, 0, 8, 6}, {0, 600}, {0, 0, 8, 6}, {100, 50}},
      {"negative height", {0, 0, 8, 6}, {800, -1}, {0, 0, 8, 6}, {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drawer.SetLogicalRect(c.rect, c.size);
    EXPECT_EQ(drawer.GetLogicalRect(), c.wantRect);
    EXPECT_TRUE(SameSize(drawer.GetLogicalSize(), c.wantSize));
  }

  drawer.AttachTarget(nullptr, {0, 0, 0, 0}, false);
  EXPECT_FALSE(drawer.TargetReady());
}

// The bands around the viewport reach one pixel beyond the target, and the colour is made opaque.
TEST(DeviceDrawer, FillOutsideViewport) {
  TRecordingDrawer drawer;
  drawer.AttachTarget(nullptr, {0, 0, 100, 50}, false);
  drawer.ClearCalls();
  drawer.FillOutsideViewport(0x00123456);
  EXPECT_THAT(drawer.Calls,
              ElementsAre("FillRect FF123456 (-1,-1,0,51)", "FillRect FF123456 (0,-1,100,0)",
                          "FillRect FF123456 (100,-1,101,51)", "FillRect FF123456 (0,50,100,51)"));

  drawer.SetViewport({10, 5, 90, 45});
  drawer.ClearCalls();
  drawer.FillOutsideViewport(0x80000000);
  EXPECT_THAT(drawer.Calls,
              ElementsAre("FillRect FF000000 (-1,-1,10,51)", "FillRect FF000000 (10,-1,90,5)",
                          "FillRect FF000000 (90,-1,101,51)", "FillRect FF000000 (10,45,90,51)"));
}

// SetOffset reports whether any component is not zero.
TEST(DeviceDrawer, SetOffset) {
  TRecordingDrawer drawer;
  struct {
    float x, y;
    bool active;
  } cases[] = {{0, 0, false}, {0, 0.5f, true}, {-3, 0, true}, {-0.0f, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(drawer.SetOffset(c.x, c.y), c.active);
    EXPECT_EQ(drawer.OffsetActive(), c.active);
    EXPECT_EQ(drawer.Offset(), (TPointF{c.x, c.y}));
  }
}

// A level-L pixel spans 2^L target pixels along unit axes; the anchor is in level-0 pixels.
TEST(DeviceDrawer, PlaceImageScalesLevelsAndHonoursAnchorOffsetAndSource) {
  const TVector3F x{1, 0, 0};
  const TVector3F y{0, 1, 0};
  TImageQuad quad = PlaceImage({0, 0, 0}, {0, 0}, x, y, {0, 0}, 2, 25, 10, {});
  EXPECT_EQ(quad.Corners[0], (TPointF{0, 0}));
  EXPECT_EQ(quad.Corners[2], (TPointF{100, 40}));

  quad = PlaceImage({50, 60, 0}, {1, 2}, x, y, {10, 20}, 1, 25, 10, {});
  EXPECT_EQ(quad.Corners[0], (TPointF{41, 42}));
  EXPECT_EQ(quad.Corners[2], (TPointF{91, 62}));

  // A source rectangle maps exactly that part, whatever the level.
  quad = PlaceImage({0, 0, 0}, {0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0}, 3, 25, 10, {4, 8, 12, 16});
  EXPECT_EQ(quad.Corners[0], (TPointF{8, 24}));
  EXPECT_EQ(quad.Corners[1], (TPointF{24, 24}));
  EXPECT_EQ(quad.Corners[3], (TPointF{8, 48}));

  // Rotated axes.
  quad = PlaceImage({0, 0, 0}, {0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0}, 0, 4, 2, {});
  EXPECT_EQ(quad.Corners[1], (TPointF{0, 4}));
  EXPECT_EQ(quad.Corners[3], (TPointF{-2, 0}));
}

TEST(DeviceDrawer, PlaceBox) {
  TBoxDrawParams params;
  params.WidthFactor = 2;
  TImageQuad quad = PlaceBox({10, 10, 0}, {1, 1}, {1, 1}, params, {0, 5, 0}, {3, 0, 0});
  EXPECT_EQ(quad.Corners[0], (TPointF{8, 6}));
  EXPECT_EQ(quad.Corners[2], (TPointF{14, 11}));
}

// The slide area is centred with halves rounded to even; an empty viewport changes nothing.
TEST(DeviceDrawer, CentreSlideArea) {
  struct {
    const char* name;
    TRect viewport;
    int32_t w, h;
    TRect want;
  } cases[] = {
      {"exact", {0, 0, 100, 50}, 80, 30, {10, 10, 90, 40}},
      {"half to even down", {0, 0, 101, 51}, 80, 30, {10, 10, 90, 40}},
      {"half to even up", {0, 0, 103, 53}, 80, 30, {12, 12, 92, 42}},
      {"larger than viewport", {10, 10, 20, 20}, 30, 30, {0, 0, 30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto area = CentreSlideArea(c.viewport, c.w, c.h);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(*area, c.want);
  }
  EXPECT_FALSE(CentreSlideArea({5, 5, 5, 5}, 10, 10).has_value());
}

TEST(DrawParams, GradientDirections) {
  struct {
    uint8_t type;
    float x, y;
  } cases[] = {{0, 1, 2},  {1, -1, 2}, {2, -1, -2}, {3, 1, -2},
               {4, 0, -1}, {5, 0, 1},  {6, 1, 0},   {7, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    auto direction = GradientDirection(c.type, 2.0f);
    ASSERT_TRUE(direction.has_value());
    EXPECT_EQ(*direction, (TPointF{c.x, c.y}));
  }
  EXPECT_FALSE(GradientDirection(kBoxFillSolid, 2.0f).has_value());
  EXPECT_FALSE(GradientDirection(9, 2.0f).has_value());
}

// Opacity below 100 scales the alpha and truncates; 100 and above leave the colour alone.
TEST(DrawParams, BoxOpacity) {
  struct {
    TDrawColor color;
    float opacity;
    TDrawColor want;
  } cases[] = {
      {0xFF102030, 100, 0xFF102030},  {0x80102030, 150, 0x80102030},
      {0xFF102030, 50, 0x7F102030},   {0xFF102030, 99.9f, 0xFE102030},
      {0xC8102030, 0.5f, 0x01102030}, {0xC8102030, 0.4f, 0x00102030},
      {0xFF102030, -5, 0x00102030},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    EXPECT_EQ(ApplyBoxOpacity(c.color, c.opacity), c.want);
  }
}

TEST(DrawParams, Defaults) {
  TImageDrawParams image;
  EXPECT_EQ(image.Opacity, 100);
  EXPECT_EQ(image.Filtering, TFiltering::Default);
  EXPECT_TRUE(image.SourceRect.IsEmpty());
  EXPECT_EQ(image.TintColor, 0xFFFFFFu);
  EXPECT_EQ(image.FrameColumns, 1);
  EXPECT_EQ(image.FrameRows, 1);
  TBoxDrawParams box;
  EXPECT_EQ(box.FillType, kBoxFillSolid);
  EXPECT_EQ(box.FirstColor, 0xFF000000u);
  EXPECT_EQ(box.SecondColor, 0xFF000000u);
  EXPECT_EQ(box.Aspect, 1.0f);
  EXPECT_EQ(box.SmoothScaleX, 1.0f);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// CaptureFrame makes a 24-bit picture of the target's size through CopyToBitmap; a failed copy
// gives none.
TEST(DeviceDrawer, CaptureFrame) {
  InitGraphics();
  test::TRecordingDrawer drawer;
  drawer.AttachTarget(nullptr, {5, 5, 45, 35}, false);
  std::unique_ptr<TImage> picture = drawer.CaptureFrame();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 40);
  EXPECT_EQ(picture->Height(), 30);
  TBitmap& level0 = picture->GetMipLevel(0);
  EXPECT_EQ(&level0.Format(), &FormatR8G8B8());
  // The recording drawer writes nothing, as a drawer outside capture mode does.
  std::vector<uint8_t> row(40 * 3, 0xAA);
  level0.GetPixels(0, 29, 40, row, 0);
  EXPECT_EQ(row, std::vector<uint8_t>(40 * 3, 0));

  drawer.CopyResult = false;
  EXPECT_EQ(drawer.CaptureFrame(), nullptr);
  drawer.AttachTarget(nullptr, {0, 0, 0, 10}, false);
  drawer.CopyResult = true;
  EXPECT_EQ(drawer.CaptureFrame(), nullptr);
}

}  // namespace
}  // namespace orv
