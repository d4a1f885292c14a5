// Geometry of the software drawer against an outside oracle: pixman, loaded at run time, draws
// the same affine placements with bilinear filtering. The test is skipped where the library is
// not installed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/GdiEngine/RenderTestUtil.h"

namespace orv {
namespace {

using test::MakePicture;
using test::TDrawerRig;
using test::V;

// The few pixman entry points the oracle needs, declared from its stable C interface.
struct TPixman {
  struct TTransform {
    int32_t Matrix[3][3];
  };
  using TImageHandle = void*;
  TImageHandle (*CreateBits)(uint32_t format, int width, int height, uint32_t* bits, int stride);
  int (*SetTransform)(TImageHandle image, const TTransform* transform);
  int (*SetFilter)(TImageHandle image, int filter, const int32_t* params, int count);
  void (*SetRepeat)(TImageHandle image, int repeat);
  void (*Composite32)(int op, TImageHandle src, TImageHandle mask, TImageHandle dest, int32_t sx,
                      int32_t sy, int32_t mx, int32_t my, int32_t dx, int32_t dy, int32_t width,
                      int32_t height);
  int (*Unref)(TImageHandle image);

  static constexpr uint32_t kA8R8G8B8 = (32u << 24) | (2u << 16) | 0x8888u;
  static constexpr uint32_t kX8R8G8B8 = (32u << 24) | (2u << 16) | 0x0888u;
  static constexpr int kOpSrc = 1, kOpOver = 3, kFilterBilinear = 4, kRepeatNone = 0;

  static const TPixman* Load() {
    static const TPixman* loaded = []() -> const TPixman* {
      void* library = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) return nullptr;
      static TPixman p;
      bool ok = true;
      auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
        ok = ok && fn != nullptr;
      };
      get(p.CreateBits, "pixman_image_create_bits");
      get(p.SetTransform, "pixman_image_set_transform");
      get(p.SetFilter, "pixman_image_set_filter");
      get(p.SetRepeat, "pixman_image_set_repeat");
      get(p.Composite32, "pixman_image_composite32");
      get(p.Unref, "pixman_image_unref");
      return ok ? &p : nullptr;
    }();
    return loaded;
  }
};

int32_t Fixed(double value) {
  return int32_t(std::lround(value * 65536.0));
}

struct TPlacement {
  const char* Name;
  TPointF Position, X, Y;
};

// Smooth picture content (neighbours differ by at most 12 per channel) so that pixman's 7-bit
// bilinear weights stay within a small tolerance of the 16-bit ones.
uint32_t Content(int32_t x, int32_t y) {
  return 0xFF000000u | uint32_t(40 + 9 * x) << 16 | uint32_t(30 + 7 * y) << 8 |
         uint32_t(100 + 5 * (x + y) % 120);
}

constexpr int32_t kPictureWidth = 20, kPictureHeight = 14;
constexpr int32_t kTarget = 96;

// The oracle's frame: the picture composed OVER black with pixman's bilinear filter and no
// repeat (transparent outside), the transform mapping target pixels back into the picture.
std::vector<uint32_t> PixmanFrame(const TPixman& pixman, const TPlacement& p) {
  std::vector<uint32_t> source(size_t(kPictureWidth * kPictureHeight));
  for (int32_t y = 0; y < kPictureHeight; ++y)
    for (int32_t x = 0; x < kPictureWidth; ++x)
      source[size_t(y * kPictureWidth + x)] = Content(x, y);
  std::vector<uint32_t> frame(size_t(kTarget * kTarget), 0);
  void* src = pixman.CreateBits(TPixman::kA8R8G8B8, kPictureWidth, kPictureHeight, source.data(),
                                kPictureWidth * 4);
  void* dest = pixman.CreateBits(TPixman::kX8R8G8B8, kTarget, kTarget, frame.data(), kTarget * 4);
  const double det = double(p.X.X) * p.Y.Y - double(p.Y.X) * p.X.Y;
  const double a = p.Y.Y / det, b = -p.Y.X / det, c = -p.X.Y / det, d = p.X.X / det;
  TPixman::TTransform t{{{Fixed(a), Fixed(b), Fixed(-(a * p.Position.X + b * p.Position.Y))},
                         {Fixed(c), Fixed(d), Fixed(-(c * p.Position.X + d * p.Position.Y))},
                         {0, 0, 65536}}};
  pixman.SetTransform(src, &t);
  pixman.SetFilter(src, TPixman::kFilterBilinear, nullptr, 0);
  pixman.SetRepeat(src, TPixman::kRepeatNone);
  pixman.Composite32(TPixman::kOpOver, src, nullptr, dest, 0, 0, 0, 0, 0, 0, kTarget, kTarget);
  pixman.Unref(src);
  pixman.Unref(dest);
  return frame;
}

// Where the centre of a target pixel falls in the picture (continuous coordinates).
void SourcePoint(const TPlacement& p, int32_t x, int32_t y, double& u, double& v) {
  const double det = double(p.X.X) * p.Y.Y - double(p.Y.X) * p.X.Y;
  const double dx = x + 0.5 - p.Position.X, dy = y + 0.5 - p.Position.Y;
  u = (dx * p.Y.Y - dy * p.Y.X) / det;
  v = (dy * p.X.X - dx * p.X.Y) / det;
}

int32_t MaxChannelDifference(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
  return worst;
}

const TPlacement kPlacements[] = {
    {"translation", {30.25f, 40.5f}, {1, 0}, {0, 1}},
    {"scale", {10.3f, 12.7f}, {3.1f, 0}, {0, 2.6f}},
    {"rotation", {48, 10}, {2.5f * 0.866f, 2.5f * 0.5f}, {-2.5f * 0.5f, 2.5f * 0.866f}},
    {"flip x", {80.5f, 20.25f}, {-2.2f, 0}, {0, 2.2f}},
    {"flip y and shear", {12, 80}, {2.0f, 0.4f}, {0.3f, -2.4f}},
    {"small rotation",
     {20, 30},
     {2.9f * 0.9986f, 2.9f * 0.0523f},
     {-2.9f * 0.0523f, 2.9f * 0.9986f}},
};

// Inside the picture, away from its edges, bilinear sampling agrees with pixman's.
TEST(AffinnGeometry, BilinearInteriorMatchesPixman) {
  const TPixman* pixman = TPixman::Load();
  if (pixman == nullptr) GTEST_SKIP() << "pixman is not installed";
  auto picture = MakePicture(kPictureWidth, kPictureHeight, false, Content);
  for (const TPlacement& p : kPlacements) {
    SCOPED_TRACE(p.Name);
    TDrawerRig rig(kTarget, kTarget);
    TImageDrawParams params;
    params.Filtering = TFiltering::Bilinear;
    rig.Frame([&](TDeviceDrawer& d) {
      d.DrawImage(*picture, V(p.Position.X, p.Position.Y), params, V(p.Y.X, p.Y.Y), V(p.X.X, p.X.Y),
                  TPointF{});
    });
    const std::vector<uint32_t> oracle = PixmanFrame(*pixman, p);
    int compared = 0;
    for (int32_t y = 0; y < kTarget; ++y) {
      for (int32_t x = 0; x < kTarget; ++x) {
        double u, v;
        SourcePoint(p, x, y, u, v);
        if (u < 1 || v < 1 || u > kPictureWidth - 1 || v > kPictureHeight - 1) continue;
        ++compared;
        ASSERT_LE(MaxChannelDifference(rig.Pixel(x, y), oracle[size_t(y * kTarget + x)]), 2)
            << "pixel " << x << "," << y;
      }
    }
    EXPECT_GT(compared, 100);
  }
}

// With smooth edges, the picture's outline is the one-pixel ramp of bilinear sampling against a
// transparent outside: the whole frame, edges included, agrees with pixman without repeat.
TEST(AffinnGeometry, SmoothEdgeRampMatchesPixman) {
  const TPixman* pixman = TPixman::Load();
  if (pixman == nullptr) GTEST_SKIP() << "pixman is not installed";
  auto picture = MakePicture(kPictureWidth, kPictureHeight, false, Content);
  for (const TPlacement& p : kPlacements) {
    SCOPED_TRACE(p.Name);
    TDrawerRig rig(kTarget, kTarget);
    TImageDrawParams params;
    params.Filtering = TFiltering::Bilinear;
    params.SmoothEdges = true;
    rig.Frame([&](TDeviceDrawer& d) {
      d.DrawImage(*picture, V(p.Position.X, p.Position.Y), params, V(p.Y.X, p.Y.Y), V(p.X.X, p.X.Y),
                  TPointF{});
    });
    const std::vector<uint32_t> oracle = PixmanFrame(*pixman, p);
    int ramp = 0;
    for (int32_t y = 0; y < kTarget; ++y) {
      for (int32_t x = 0; x < kTarget; ++x) {
        double u, v;
        SourcePoint(p, x, y, u, v);
        const bool edge =
            u > -0.5 && v > -0.5 && u < kPictureWidth + 0.5 && v < kPictureHeight + 0.5 &&
            (u < 0.5 || v < 0.5 || u > kPictureWidth - 0.5 || v > kPictureHeight - 0.5);
        if (edge) ++ramp;
        // The top strip sits 0.99 of a pixel above the picture: its ramp is off by 1 %.
        ASSERT_LE(MaxChannelDifference(rig.Pixel(x, y), oracle[size_t(y * kTarget + x)]),
                  edge ? 5 : 2)
            << "pixel " << x << "," << y << " at " << u << "," << v;
      }
    }
    EXPECT_GT(ramp, 20);
  }
}

}  // namespace
}  // namespace orv
