// The software renderer against pixman compositing the same work in the same run, at
// 1920 x 1080 (bilinear affine pixman_image_composite32). Each benchmark reports frames per
// second of wall time ("fps"); items_per_second counts frame pixels. The renderer's frames are
// rendered into its surfaces without a presenter, as pixman composes into its image. The renderer
// splits large frames across two threads; ORV_RENDER_THREADS=1 measures it on one core.
//
//   PanZoom     a full-screen photograph scaled and slightly rotated, moved every frame
//   CrossFade   a full-screen photograph at 50 % opacity over another (the opacity alternates
//               between 50 % and 51 % so that every frame is drawn again)
//   FivePictures  a background photograph and five rotated pictures with smooth edges at 80 %
//               opacity, moved every frame
//   StaticSlide the pan-and-zoom slide presented again unchanged (to a memory presenter)
//   FrameCopy   memcpy of one 32-bit frame, the machine's memory speed in the same run: the
//               cross-fade reads two 11 MB photographs per frame and is mostly bound by it
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "render/DrawItem.h"
#include "render/GdiEngine/AffinnDrawer.h"
#include "render/GdiEngine/Presenter.h"

namespace {

using namespace orv;

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kPhotoWidth = 2048;
constexpr int32_t kPhotoHeight = 1365;
constexpr double kPi = 3.14159265358979323846;

// A photograph-like picture (gradients plus noise) as an orv picture and a pixman image with the
// same bytes.
struct TPhoto {
  std::unique_ptr<TImage> Image;
  pixman_image_t* Pixman = nullptr;
};

TPhoto MakePhoto(int32_t width, int32_t height, uint32_t seed, bool alpha) {
  InitGraphics();
  TPhoto photo;
  auto bitmap = std::make_unique<TDirectBitmap>(width, &FormatA8R8G8B8(), height);
  photo.Pixman = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, width, height,
                                          nullptr, 0);
  std::mt19937 random(seed);
  auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(photo.Pixman));
  const int stride = pixman_image_get_stride(photo.Pixman);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = bitmap->Row<uint32_t>(y);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t r = uint32_t(x / 9 + y / 13 + (random() & 15)) & 0xFF;
      const uint32_t g = uint32_t(x / 7 + 90 + (random() & 15)) & 0xFF;
      const uint32_t b = uint32_t(y / 5 + 30 + (random() & 15)) & 0xFF;
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    std::memcpy(bits + int64_t(y) * stride, row, size_t(width) * 4);
  }
  photo.Image = CreateImageFromBitmap(std::unique_ptr<TBitmap>(std::move(bitmap)), u"photo");
  return photo;
}

const TPhoto& Photo(int index) {
  static TPhoto photos[2] = {MakePhoto(kPhotoWidth, kPhotoHeight, 1, false),
                             MakePhoto(kPhotoWidth, kPhotoHeight, 2, false)};
  return photos[index];
}

const TPhoto& SmallPicture() {
  static TPhoto photo = MakePhoto(600, 400, 3, false);
  return photo;
}

class TFuncItem : public TDrawItem {
 public:
  explicit TFuncItem(std::function<void(TDeviceDrawer&)> draw) : m_draw(std::move(draw)) {}
  void Draw(TDeviceDrawer& drawer) override { m_draw(drawer); }

 private:
  std::function<void(TDeviceDrawer&)> m_draw;
};

struct TRig {
  TAffinnDrawer Drawer;
  TMemoryPresenter Presenter{kWidth, kHeight};
  explicit TRig(bool present) {
    Drawer.SetStageCallback([](TDeviceDrawer&, TDrawItem*, TDrawStage) { return true; });
    if (present) Drawer.SetPresenter(&Presenter);
    Drawer.AttachTarget(nullptr, TRect{0, 0, kWidth, kHeight}, false);
  }
};

// A placement: scale s, rotation a (radians), the picture's centre at (cx, cy).
struct TPlacement {
  double Scale, Angle, CentreX, CentreY;
  int32_t Width, Height;
  TVector3F X() const {
    return TVector3F{float(Scale * std::cos(Angle)), float(Scale * std::sin(Angle)), 0};
  }
  TVector3F Y() const {
    return TVector3F{float(-Scale * std::sin(Angle)), float(Scale * std::cos(Angle)), 0};
  }
  TPointF Anchor() const { return TPointF{Width / 2.0f, Height / 2.0f}; }
};

void DrawPlaced(TDeviceDrawer& d, TImage& image, const TPlacement& p,
                const TImageDrawParams& params) {
  d.DrawImage(image, TVector3F{float(p.CentreX), float(p.CentreY), 0}, params, p.Y(), p.X(),
              p.Anchor());
}

// The pixman transform from destination to source for the same placement.
void SetPixmanPlacement(pixman_image_t* image, const TPlacement& p) {
  const double c = std::cos(p.Angle) / p.Scale, s = std::sin(p.Angle) / p.Scale;
  // Source point = R^-1 (dest - centre) + anchor.
  const double tx = p.Width / 2.0 - (c * p.CentreX + s * p.CentreY);
  const double ty = p.Height / 2.0 - (-s * p.CentreX + c * p.CentreY);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(c);
  t.matrix[0][1] = pixman_double_to_fixed(s);
  t.matrix[0][2] = pixman_double_to_fixed(tx);
  t.matrix[1][0] = pixman_double_to_fixed(-s);
  t.matrix[1][1] = pixman_double_to_fixed(c);
  t.matrix[1][2] = pixman_double_to_fixed(ty);
  pixman_image_set_transform(image, &t);
  pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

TPlacement PanZoom(int64_t frame) {
  return TPlacement{1.08,          2.0 * kPi / 180.0, kWidth / 2.0 + double(frame % 7),
                    kHeight / 2.0, kPhotoWidth,       kPhotoHeight};
}

void Report(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_PanZoom_Orv(benchmark::State& state) {
  TRig rig(false);
  TImageDrawParams params;
  int64_t frame = 0;
  TFuncItem item([&](TDeviceDrawer& d) { DrawPlaced(d, *Photo(0).Image, PanZoom(frame), params); });
  for (auto _ : state) {
    ++frame;
    rig.Drawer.DrawItem(item);
  }
  Report(state);
}

void BM_PanZoom_Pixman(benchmark::State& state) {
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    SetPixmanPlacement(Photo(0).Pixman, PanZoom(frame));
    pixman_image_composite32(PIXMAN_OP_SRC, Photo(0).Pixman, nullptr, dest, 0, 0, 0, 0, 0, 0,
                             kWidth, kHeight);
    benchmark::DoNotOptimize(pixman_image_get_data(dest));
  }
  pixman_image_unref(dest);
  Report(state);
}

// Both photographs fill the frame, scaled to its height.
TPlacement FullScreen() {
  return TPlacement{
      double(kHeight) / kPhotoHeight, 0, kWidth / 2.0, kHeight / 2.0, kPhotoWidth, kPhotoHeight};
}

void BM_CrossFade_Orv(benchmark::State& state) {
  TRig rig(false);
  TImageDrawParams below, above;
  int64_t frame = 0;
  TFuncItem item([&](TDeviceDrawer& d) {
    above.Opacity = frame % 2 ? 50.0f : 51.0f;
    DrawPlaced(d, *Photo(0).Image, FullScreen(), below);
    DrawPlaced(d, *Photo(1).Image, FullScreen(), above);
  });
  for (auto _ : state) {
    ++frame;
    rig.Drawer.DrawItem(item);
  }
  Report(state);
}

void BM_CrossFade_Pixman(benchmark::State& state) {
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
  SetPixmanPlacement(Photo(0).Pixman, FullScreen());
  SetPixmanPlacement(Photo(1).Pixman, FullScreen());
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    const pixman_color_t colour{0, 0, 0, uint16_t(frame % 2 ? 0x8000 : 0x8200)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&colour);
    pixman_image_composite32(PIXMAN_OP_SRC, Photo(0).Pixman, nullptr, dest, 0, 0, 0, 0, 0, 0,
                             kWidth, kHeight);
    pixman_image_composite32(PIXMAN_OP_OVER, Photo(1).Pixman, mask, dest, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    pixman_image_unref(mask);
    benchmark::DoNotOptimize(pixman_image_get_data(dest));
  }
  pixman_image_unref(dest);
  Report(state);
}

TPlacement SmallPlacement(int index, int64_t frame) {
  return TPlacement{0.9 + 0.05 * index,
                    (7.0 + 11.0 * index) * kPi / 180.0,
                    250.0 + 330.0 * index + double(frame % 5),
                    300.0 + 120.0 * (index % 3),
                    600,
                    400};
}

void BM_FivePictures_Orv(benchmark::State& state) {
  TRig rig(false);
  TImageDrawParams background, picture;
  picture.SmoothEdges = true;
  picture.Opacity = 80;
  int64_t frame = 0;
  std::vector<std::unique_ptr<TImage>> copies;
  for (int i = 0; i < 5; ++i) copies.push_back(SmallPicture().Image->CreateCopy());
  TFuncItem item([&](TDeviceDrawer& d) {
    DrawPlaced(d, *Photo(0).Image, FullScreen(), background);
    for (int i = 0; i < 5; ++i)
      DrawPlaced(d, *copies[size_t(i)], SmallPlacement(i, frame), picture);
  });
  for (auto _ : state) {
    ++frame;
    rig.Drawer.DrawItem(item);
  }
  Report(state);
}

void BM_FivePictures_Pixman(benchmark::State& state) {
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
  SetPixmanPlacement(Photo(0).Pixman, FullScreen());
  // pixman antialiases the outline when the picture has a transparent border to sample: pad
  // mode NONE gives the same one-pixel ramp.
  pixman_image_set_repeat(SmallPicture().Pixman, PIXMAN_REPEAT_NONE);
  const pixman_color_t colour{0, 0, 0, 0xCCCC};
  pixman_image_t* mask = pixman_image_create_solid_fill(&colour);
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    pixman_image_composite32(PIXMAN_OP_SRC, Photo(0).Pixman, nullptr, dest, 0, 0, 0, 0, 0, 0,
                             kWidth, kHeight);
    for (int i = 0; i < 5; ++i) {
      const TPlacement p = SmallPlacement(i, frame);
      SetPixmanPlacement(SmallPicture().Pixman, p);
      // The bounding box of the rotated picture.
      const double half = 0.5 * p.Scale * (600 + 400);
      const int x0 = int(std::floor(p.CentreX - half)), y0 = int(std::floor(p.CentreY - half));
      pixman_image_composite32(PIXMAN_OP_OVER, SmallPicture().Pixman, mask, dest, x0, y0, 0, 0, x0,
                               y0, int(2 * half) + 2, int(2 * half) + 2);
    }
    benchmark::DoNotOptimize(pixman_image_get_data(dest));
  }
  pixman_image_unref(mask);
  pixman_image_unref(dest);
  Report(state);
}

void BM_StaticSlide_Orv(benchmark::State& state) {
  TRig rig(true);
  TImageDrawParams params;
  TFuncItem item([&](TDeviceDrawer& d) { DrawPlaced(d, *Photo(0).Image, PanZoom(0), params); });
  rig.Drawer.DrawItem(item);
  for (auto _ : state) rig.Drawer.DrawItem(item);
  Report(state);
}

// pixman has nothing incremental: the same frame is composed again.
void BM_StaticSlide_Pixman(benchmark::State& state) {
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
  SetPixmanPlacement(Photo(0).Pixman, PanZoom(0));
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, Photo(0).Pixman, nullptr, dest, 0, 0, 0, 0, 0, 0,
                             kWidth, kHeight);
    benchmark::DoNotOptimize(pixman_image_get_data(dest));
  }
  pixman_image_unref(dest);
  Report(state);
}

void BM_FrameCopy_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x00123456u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
  }
  Report(state);
  state.SetBytesProcessed(state.iterations() * int64_t(from.size()) * 4);
}

BENCHMARK(BM_PanZoom_Orv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanZoom_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossFade_Orv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossFade_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FivePictures_Orv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FivePictures_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StaticSlide_Orv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StaticSlide_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameCopy_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
