// Scaling kernels of the imaging modules against pixman on the same 6000 x 4000 picture, in the
// same run: 2:1 halving (pixman has no 3 x 3 binomial reduction, so its bilinear 2:1 scale is
// only an indication), bilinear resizing to 1920 x 1080, and filtered rescaling of a one-channel
// picture with the Lanczos 3 and Mitchell filters (pixman: separable convolution of an a8
// picture). Rates are destination pixels per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <random>

#include "graphics/BitmapFactory.h"
#include "graphics/KernelSelect.h"
#include "graphics/PixelRegistry.h"
#include "graphics/Resample.h"
#include "graphics/SysBitmap.h"
#include "graphics/SysBitmapUtils.h"

namespace {

using namespace orv;

constexpr int32_t kSourceWidth = 6000;
constexpr int32_t kSourceHeight = 4000;
// One scale for both axes in the filtered rescaling: 6000 x 4000 -> 1920 x 1280.
constexpr double kResampleScale = 0.32;
constexpr int32_t kResampleWidth = 1920;
constexpr int32_t kResampleHeight = 1280;

// A photograph-like test picture: smooth gradients plus noise, the same bytes for both sides.
void FillPicture(uint8_t* row, int32_t y, int32_t width, int32_t bytesPerPixel,
                 std::mt19937& random) {
  // Each byte is a gradient plus 0 to 15 of noise, wrapping past 255 in the cast: at x = 46, y =
  // 34, channel 1 it is 2 + 2 + 40 = 44 before the noise. The generator is drawn once per byte in
  // row order, so the picture depends on the fill order as well as on the seed.
  for (int32_t x = 0; x < width; ++x)
    for (int32_t c = 0; c < bytesPerPixel; ++c)
      row[int64_t{x} * bytesPerPixel + c] =
          static_cast<uint8_t>((x / 23 + y / 17 + 40 * c) + (random() & 15));
}

// Holds one test picture in both forms. Orv owns its bitmap, and Pixman's pixels are copied from
// it row by row, so the two kernels read the same bytes.
struct TPicture {
  std::unique_ptr<TSysBitmap> Orv;
  pixman_image_t* Pixman = nullptr;
};

// The same picture as an orv bitmap and a pixman image ("A8R8G8B8" is pixman's a8r8g8b8 on
// little-endian machines; "A8" is a8).
const TPicture& Picture(int32_t bytesPerPixel) {
  // Slot 0 holds the four-byte picture and slot 1 the one-byte picture. Each is built on first use
  // and returned as is afterwards, so every benchmark shares the same two pictures.
  static TPicture pictures[2];
  TPicture& p = pictures[bytesPerPixel == 4 ? 0 : 1];
  if (p.Orv) return p;
  const TCommonPixelFormat& format = bytesPerPixel == 4 ? FormatA8R8G8B8() : FormatA8();
  p.Orv = CreateSysBitmap(kSourceWidth, kSourceHeight, format);
  // With a null buffer and a stride of 0, pixman allocates the pixels and picks its own stride.
  // That stride can differ from the orv bitmap's row pitch, so the copy below steps by pixman's
  // stride.
  p.Pixman = pixman_image_create_bits(bytesPerPixel == 4 ? PIXMAN_a8r8g8b8 : PIXMAN_a8,
                                      kSourceWidth, kSourceHeight, nullptr, 0);
  // The fixed seed gives the same picture on every run, so results from separate runs compare like
  // for like.
  std::mt19937 random(1);
  auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(p.Pixman));
  const int stride = pixman_image_get_stride(p.Pixman);
  for (int32_t y = 0; y < kSourceHeight; ++y) {
    // The orv row is filled first and then copied into pixman's row, so both images carry the same
    // noise.
    FillPicture(p.Orv->ScanLine(y), y, kSourceWidth, bytesPerPixel, random);
    std::memcpy(bits + int64_t{y} * stride, p.Orv->ScanLine(y),
                size_t{kSourceWidth} * bytesPerPixel);
  }
  return p;
}

// Items are destination pixels, so the reported rate is pixels per second. For the halving, one
// iteration counts 3000 x 2000 = 6,000,000.
void SetRate(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
}

template <class F>
void RunWithMode(benchmark::State& state, TKernelMode mode, F&& kernel) {
  // The kernel mode is a global setting. It is saved before the timed loop and restored after it,
  // so that a Reference run does not leave later benchmarks on the reference kernels.
  const TKernelMode saved = KernelMode();
  SetKernelMode(mode);
  for (auto _ : state) kernel();
  SetKernelMode(saved);
}

// ---- 2:1 halving -----------------------------------------------------------------------------

void HalveOrv(benchmark::State& state, TKernelMode mode) {
  // The destination is allocated outside the timed loop, so only the halving itself is timed.
  auto dst = CreateSysBitmap(kSourceWidth / 2, kSourceHeight / 2, FormatA8R8G8B8());
  RunWithMode(state, mode, [&] {
    // After main has built the picture, Picture(4) is just a lookup in the cache.
    HalveBitmap32(*Picture(4).Orv, *dst);
    benchmark::DoNotOptimize(dst->ScanLine(0)[0]);
  });
  SetRate(state, int64_t{kSourceWidth / 2} * (kSourceHeight / 2));
}

void BM_Halve32_Orv(benchmark::State& state) {
  HalveOrv(state, TKernelMode::Fast);
}
void BM_Halve32_OrvReference(benchmark::State& state) {
  HalveOrv(state, TKernelMode::Reference);
}

// pixman: scale by 1/2 with its filter into a destination of the given size.
void PixmanScale(pixman_image_t* src, pixman_image_t* dst, double scaleX, double scaleY,
                 pixman_filter_t filter, const pixman_fixed_t* params, int paramCount) {
  // pixman's transform maps destination coordinates into the source, so the factors are source
  // size over destination size. That gives 2.0 for halving, and 6000 / 1920 = 3.125 by 4000 / 1080
  // ≈ 3.70 for the resize.
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                              pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, filter, params, paramCount);
  // With PAD repeat, samples that fall past the picture's edge take the edge pixels instead of
  // transparent black.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0,
                           pixman_image_get_width(dst), pixman_image_get_height(dst));
  // The source image is shared by all the pixman benchmarks, so its transform is cleared after
  // each call. The filter is set afresh on every call.
  pixman_image_set_transform(src, nullptr);
}

void BM_Halve32_PixmanBilinear(benchmark::State& state) {
  // As on the orv side, the destination is created and released outside the timed loop.
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceWidth / 2, kSourceHeight / 2, nullptr, 0);
  pixman_image_t* src = Picture(4).Pixman;
  for (auto _ : state) PixmanScale(src, dst, 2.0, 2.0, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_unref(dst);
  SetRate(state, int64_t{kSourceWidth / 2} * (kSourceHeight / 2));
}

// ---- bilinear resize to 1920 x 1080 ------------------------------------------------------------

void ResizeOrv(benchmark::State& state, TKernelMode mode) {
  // 1920 x 1080 does not have the source's aspect ratio, so the two axes are scaled by different
  // amounts. The filtered rescaling below uses one scale for both axes.
  auto dst = CreateSysBitmap(1920, 1080, FormatA8R8G8B8());
  RunWithMode(state, mode, [&] {
    ResizeBilinear32(*Picture(4).Orv, *dst);
    benchmark::DoNotOptimize(dst->ScanLine(0)[0]);
  });
  SetRate(state, int64_t{1920} * 1080);
}

void BM_ResizeBilinear32_Orv(benchmark::State& state) {
  ResizeOrv(state, TKernelMode::Fast);
}
void BM_ResizeBilinear32_OrvReference(benchmark::State& state) {
  ResizeOrv(state, TKernelMode::Reference);
}

void BM_ResizeBilinear32_Pixman(benchmark::State& state) {
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1920, 1080, nullptr, 0);
  pixman_image_t* src = Picture(4).Pixman;
  for (auto _ : state)
    PixmanScale(src, dst, double(kSourceWidth) / 1920, double(kSourceHeight) / 1080,
                PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_unref(dst);
  SetRate(state, int64_t{1920} * 1080);
}

// ---- filtered rescaling ------------------------------------------------------------------------

void ResampleOrv(benchmark::State& state, TKernelMode mode, TResampleFilter filter,
                 double support) {
  // The destination is one channel, matching Picture(1).
  auto dst = CreateSysBitmap(kResampleWidth, kResampleHeight, FormatA8());
  RunWithMode(state, mode, [&] {
    Resample(*Picture(1).Orv, *dst, filter, {}, kResampleScale, support);
    benchmark::DoNotOptimize(dst->ScanLine(0)[0]);
  });
  SetRate(state, int64_t{kResampleWidth} * kResampleHeight);
}

void BM_ResampleLanczos3_Orv(benchmark::State& state) {
  ResampleOrv(state, TKernelMode::Fast, Lanczos3Filter, kLanczos3Support);
}
void BM_ResampleLanczos3_OrvReference(benchmark::State& state) {
  ResampleOrv(state, TKernelMode::Reference, Lanczos3Filter, kLanczos3Support);
}
void BM_ResampleMitchell_Orv(benchmark::State& state) {
  ResampleOrv(state, TKernelMode::Fast, MitchellFilter, kMitchellSupport);
}
void BM_ResampleMitchell_OrvReference(benchmark::State& state) {
  ResampleOrv(state, TKernelMode::Reference, MitchellFilter, kMitchellSupport);
}

// pixman's separable convolution: the kernel sampled at the destination spacing (impulse
// reconstruction), as the widened filter of the two-pass rescaler; its cubic kernel is the
// Mitchell filter with B = C = 1/3.
void PixmanConvolution(benchmark::State& state, pixman_kernel_t kernel) {
  // This is 3.125 source pixels per destination pixel. It serves both as the transform scale and
  // as the width the kernel is stretched to.
  const double inverse = 1.0 / kResampleScale;
  int count = 0;
  // The call returns a parameter array that pixman allocates, and it sets count to that array's
  // length. A subsample depth of 1 bit per axis gives two sub-pixel phases. The array is built
  // once, outside timing, and freed after the loop.
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(inverse), pixman_double_to_fixed(inverse),
      PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, kernel, kernel, 1, 1);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8, kResampleWidth, kResampleHeight, nullptr, 0);
  pixman_image_t* src = Picture(1).Pixman;
  for (auto _ : state)
    PixmanScale(src, dst, inverse, inverse, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  // Resets the shared source's filter, so the convolution set-up does not carry over to a later
  // benchmark.
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_unref(dst);
  free(params);
  SetRate(state, int64_t{kResampleWidth} * kResampleHeight);
}

void BM_ResampleLanczos3_Pixman(benchmark::State& state) {
  PixmanConvolution(state, PIXMAN_KERNEL_LANCZOS3);
}
void BM_ResampleMitchell_Pixman(benchmark::State& state) {
  PixmanConvolution(state, PIXMAN_KERNEL_CUBIC);
}

// Each kernel is registered as a group of three, so fast, reference and pixman results appear next
// to each other.
BENCHMARK(BM_Halve32_Orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halve32_OrvReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halve32_PixmanBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeBilinear32_Orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeBilinear32_OrvReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeBilinear32_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleLanczos3_Orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleLanczos3_OrvReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleLanczos3_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleMitchell_Orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleMitchell_OrvReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleMitchell_Pixman)->Unit(benchmark::kMillisecond);

}  // namespace

// Graphics are initialised before the cached pictures are built and finalised only after every
// benchmark has run.
int main(int argc, char** argv) {
  orv::InitGraphics();
  Picture(4);  // built before any timing
  Picture(1);
  benchmark::Initialize(&argc, argv);
  // Unknown command-line flags end the run with status 1 before any benchmark starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orv::FinalizeGraphics();
  return 0;
}
