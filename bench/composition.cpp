// Whole frames of the demo show through "-render" at 1920x1080 (slide production, composition,
// the software renderer and PNG encoding), against encoding the same number of 1920x1080 frames
// alone, so the share of each is visible in one run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/RenderCommand.h"
#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"
#include "graphics/PngWriter.h"

// Run from the repository's root unless the build names it.
#ifndef ORV_SOURCE_DIR
#define ORV_SOURCE_DIR "."
#endif

namespace {

constexpr int kFrames = 10;

std::string Times() {
  std::string text;
  for (int i = 0; i < kFrames; ++i) text += (i ? "," : "") + std::to_string(i * 1200);
  return text;
}

void BM_RenderDemoFrames(benchmark::State& state) {
  orv::TRenderRequest request;
  request.fileName = std::string(ORV_SOURCE_DIR) + "/examples/demo/Project.orv";
  request.outputDir = (std::filesystem::temp_directory_path() / "orv-bench-render").string();
  request.timesText = Times();
  request.sizeText = "1920x1080";
  request.seed = 1;
  for (auto _ : state) {
    std::ostringstream err;
    if (orv::RunRenderCommand(request, err) != 0) state.SkipWithError(err.str().c_str());
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDemoFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodePngOnly(benchmark::State& state) {
  orv::InitGraphics();
  orv::TDirectBitmap bitmap(1920, &orv::FormatR8G8B8(), 1080);
  for (int32_t y = 0; y < 1080; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < 1920 * 3; ++x) row[x] = uint8_t((x * 7 + y * 3) >> 2);
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "orv-bench-frame.png").string();
  for (auto _ : state)
    for (int i = 0; i < kFrames; ++i) orv::WritePng(path, bitmap);
  state.counters["frames/s"] =
      benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodePngOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
