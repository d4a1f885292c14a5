// Preparing a 24-megapixel JPEG for a 1920 x 1080 output (the level ChooseMipLevel picks, a
// 1/2-scale decode) and decoding it whole, against the JPEG library's own decoder program djpeg
// at the same scale and DCT in the same run. djpeg also pays for starting a process, reading the
// file and writing its output to /dev/null; the in-process libjpeg loop below is the tighter
// baseline (the same library calls with nothing around them). Rates are output pixels per second,
// all in wall-clock time.
//
// The picture is the shared landscape photograph enlarged to 6000 x 4000 with a little grain,
// written at quality 90 (ImageMagick), so the decoder sees photographic detail.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "graphics/BitmapFactory.h"
#include "graphics/BitmapStore.h"
#include "graphics/ImageLoaders.h"

namespace {

using namespace orv;

constexpr int32_t kOutputWidth = 1920;
constexpr int32_t kOutputHeight = 1080;

const std::string& PicturePath() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "orv-bench-24mp.jpg").string();
    if (!std::filesystem::exists(file)) {
      // The build passes absolute source paths, so the fixtures are found beside this file.
      const std::string sourceDir =
          std::filesystem::path(__FILE__).parent_path().parent_path().string();
      const std::string command = "convert '" + sourceDir +
                                  "/../shared/fixtures/photos/Landscape_0.jpg' -resize "
                                  "6000x4000! -attenuate 0.4 +noise Gaussian -quality 90 '" +
                                  file + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot make %s\n", file.c_str());
    }
    return file;
  }();
  return path;
}

const std::vector<uint8_t>& PictureBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(PicturePath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

int32_t LevelForOutput() {
  return ChooseMipLevel(6000, 4000, kOutputWidth, kOutputHeight);
}

// Ours: the stream as the file accessor hands it, through the loader registry, to the level's
// bitmap.
void BM_OrvJpegLevel(benchmark::State& state, bool forOutput) {
  InitGraphics();
  const std::vector<uint8_t>& bytes = PictureBytes();
  const int32_t level = forOutput ? LevelForOutput() : 0;
  int64_t pixels = 0;
  int64_t keptBytes = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    stream.WriteExact(bytes.data(), bytes.size());
    stream.SetPosition(0);
    TRef<TBitmapStore> store = LoadImageStore(stream, u"photo.jpg", {});
    TBitmap& bitmap = store->GetMipLevel(level);
    pixels = int64_t(bitmap.Width()) * bitmap.Height();
    keptBytes = int64_t(bytes.size()) + pixels * 3;
    benchmark::DoNotOptimize(&bitmap);
  }
  state.counters["level"] = level;
  state.counters["kept_MiB"] = double(keptBytes) / (1 << 20);
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The library alone: the same settings, rows into one reused buffer.
void BM_LibjpegLevel(benchmark::State& state, bool forOutput) {
  const std::vector<uint8_t>& bytes = PictureBytes();
  const int32_t level = forOutput ? LevelForOutput() : 0;
  int64_t pixels = 0;
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1u << level;
    info.dct_method = JDCT_IFAST;
    info.do_block_smoothing = FALSE;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> picture(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = picture.data() + size_t(info.output_scanline) * info.output_width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    pixels = int64_t(info.output_width) * info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The decoder program a user would pick, at the same scale and DCT.
void BM_Djpeg(benchmark::State& state, bool forOutput) {
  const int32_t level = forOutput ? LevelForOutput() : 0;
  const std::string command = "djpeg -dct fast -scale 1/" + std::to_string(1 << level) + " '" +
                              PicturePath() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("djpeg failed");
  }
  const int64_t side = int64_t{1} << level;
  state.SetItemsProcessed(state.iterations() * ((6000 + side - 1) / side) *
                          ((4000 + side - 1) / side));
}

}  // namespace

BENCHMARK_CAPTURE(BM_OrvJpegLevel, for_1920x1080, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibjpegLevel, for_1920x1080, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Djpeg, for_1920x1080, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrvJpegLevel, whole, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibjpegLevel, whole, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Djpeg, whole, false)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
