// Whole frames of the demo show through "-render" at 1920x1080 (slide production, composition,
// the software renderer and PNG encoding on the writer's thread), and the encoding of one demo
// frame alone: our writer against libpng's simplified writer with its default settings, the
// choice a user would make. The "bytes" counter gives the file size each one writes.
#include <benchmark/benchmark.h>
#include <png.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/RenderCommand.h"
#include "graphics/BitmapFactory.h"
#include "graphics/ImageLoaders.h"
#include "graphics/PngWriter.h"
#include "model/OrvSource.h"

// Run from the repository's root unless the build names it.
#ifndef ORV_SOURCE_DIR
#define ORV_SOURCE_DIR "."
#endif

namespace {

constexpr int kFrames = 10;

orv::TRenderRequest DemoRequest(std::string times) {
  orv::TRenderRequest request;
  request.fileName = std::string(ORV_SOURCE_DIR) + "/examples/demo/Project.orv";
  request.outputDir = (std::filesystem::temp_directory_path() / "orv-bench-render").string();
  request.timesText = std::move(times);
  request.sizeText = "1920x1080";
  request.seed = 1;
  return request;
}

std::string Times() {
  std::string text;
  for (int i = 0; i < kFrames; ++i) text += (i ? "," : "") + std::to_string(i * 1200);
  return text;
}

void BM_RenderDemoFrames(benchmark::State& state) {
  const orv::TRenderRequest request = DemoRequest(Times());
  for (auto _ : state) {
    std::ostringstream err;
    if (orv::RunRenderCommand(request, err) != 0) state.SkipWithError(err.str().c_str());
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDemoFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1920x1080 frame of the demo at a show time, 0x00RRGGBB: 1200 ms is a photograph panning
// over a gradient, 7320 ms a full-screen photograph (the slowest and largest to encode).
const std::vector<uint32_t>& DemoFrame(int64_t timeMs) {
  static std::map<int64_t, std::vector<uint32_t>> frames;
  std::vector<uint32_t>& pixels = frames[timeMs];
  if (pixels.empty()) {
    std::ostringstream err;
    orv::RunRenderCommand(
        DemoRequest(std::to_string(timeMs)), err,
        [&](int64_t, orv::TSize, const std::vector<uint32_t>& seen) { pixels = seen; });
  }
  return pixels;
}

std::string FramePath() {
  return (std::filesystem::temp_directory_path() / "orv-bench-frame.png").string();
}

void BM_EncodeDemoFrame(benchmark::State& state) {
  const std::vector<uint32_t>& frame = DemoFrame(state.range(0));
  if (frame.size() != 1920u * 1080u) return state.SkipWithError("no demo frame");
  const std::string path = FramePath();
  for (auto _ : state) orv::WritePngPixels(path, 1920, 1080, frame.data(), 1920);
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_EncodeDemoFrame)->Arg(1200)->Arg(7320)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeDemoFrameLibpngDefaults(benchmark::State& state) {
  const std::vector<uint32_t>& frame = DemoFrame(state.range(0));
  if (frame.size() != 1920u * 1080u) return state.SkipWithError("no demo frame");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 1920;
  image.height = 1080;
  image.format = PNG_FORMAT_RGB;
  const std::string path = FramePath();
  for (auto _ : state) {
    // Packed R, G, B bytes, as the simplified writer takes them (the conversion is part of our
    // writer's time too).
    std::vector<uint8_t> rows(frame.size() * 3);
    for (size_t i = 0; i < frame.size(); ++i) {
      rows[3 * i] = uint8_t(frame[i] >> 16);
      rows[3 * i + 1] = uint8_t(frame[i] >> 8);
      rows[3 * i + 2] = uint8_t(frame[i]);
    }
    if (png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr) == 0)
      return state.SkipWithError(image.message);
  }
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_EncodeDemoFrameLibpngDefaults)
    ->Arg(1200)
    ->Arg(7320)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// The player's start-up: without the picture decoder the slides' pictures would not load and the
// frames would show backgrounds only.
int main(int argc, char** argv) {
  orv::InitGraphics();
  orv::InstallPictureDecoder();
  orv::InstallShowSourceFactory("");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
