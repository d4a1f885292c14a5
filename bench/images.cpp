// Preparing a 24-megapixel JPEG for a 1920 x 1080 output (the level ChooseMipLevel picks, a
// 1/2-scale decode) and decoding it whole, against the JPEG library's own decoder program djpeg
// at the same scale and DCT in the same run. djpeg also pays for starting a process, reading the
// file and writing its output to /dev/null; the in-process libjpeg loop below is the tighter
// baseline (the same library calls with nothing around them). Rates are output pixels per second
// of CPU time (this process's for ours and the library loop, the child's for djpeg), because the
// machines these run on are shared and wall-clock time mostly measures the neighbours.
//
// Ours also reports memory: peak_MiB is the most the process's resident size rose while loading
// and decoding (the kernel's high-water mark, reset before each load), kept_MiB what stays resident
// with the store (the compressed file and the decoded level), and faults the minor page faults of
// one load. The heap's free memory is handed back before each load, so that what the load takes
// shows in the resident size.
//
// The picture is the shared landscape photograph enlarged to 6000 x 4000 with a little grain,
// written at quality 90 (ImageMagick), so the decoder sees photographic detail.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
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
#include "graphics/PixelMemory.h"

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

double ProcessCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double ChildrenCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

int64_t MinorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
int64_t StatusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
  }
  return -1;
}

// Hands the heap's free memory back to the system, so that what a load allocates shows in the
// resident size, and restarts the kernel's high-water mark of the resident size there.
void ResetResidentPeak() {
  malloc_trim(0);
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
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
  int64_t peakKiB = 0;
  int64_t keptKiB = 0;
  int64_t faults = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    stream.WriteExact(bytes.data(), bytes.size());
    stream.SetPosition(0);
    ResetResidentPeak();
    const int64_t baseKiB = StatusKiB("VmRSS");
    const int64_t startFaults = MinorFaults();
    const double start = ProcessCpuSeconds();
    TRef<TBitmapStore> store = LoadImageStore(stream, u"photo.jpg", {});
    TBitmap& bitmap = store->GetMipLevel(level);
    benchmark::DoNotOptimize(&bitmap);
    state.SetIterationTime(ProcessCpuSeconds() - start);
    faults = MinorFaults() - startFaults;
    peakKiB = std::max(peakKiB, StatusKiB("VmHWM") - baseKiB);
    keptKiB = std::max(keptKiB, StatusKiB("VmRSS") - baseKiB);
    pixels = int64_t(bitmap.Width()) * bitmap.Height();
  }
  state.counters["level"] = level;
  state.counters["peak_MiB"] = double(peakKiB) / 1024;
  state.counters["kept_MiB"] = double(keptKiB) / 1024;
  state.counters["faults"] = double(faults);
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The library alone with the same settings. Into memory: every row kept in one picture buffer,
// as a store must, either a zero-filled heap vector or the mapped pixel memory our device bitmaps
// use (the library's time into the same kind of fresh memory: what remains of ours over it is our
// overhead). Rows discarded: each row written over the last, as djpeg does before it writes the
// row out; the difference is the cost of holding the decoded picture (its pages).
enum class TRows { Discarded, HeapBuffer, MappedBuffer };

void BM_LibjpegLevel(benchmark::State& state, bool forOutput, TRows rows) {
  const std::vector<uint8_t>& bytes = PictureBytes();
  const int32_t level = forOutput ? LevelForOutput() : 0;
  const bool keepRows = rows != TRows::Discarded;
  int64_t pixels = 0;
  int64_t faults = 0;
  for (auto _ : state) {
    const int64_t startFaults = MinorFaults();
    const double start = ProcessCpuSeconds();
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
    const size_t pictureBytes = size_t(info.output_width) * 3 * (keepRows ? info.output_height : 1);
    std::vector<uint8_t> heap;
    TPixelMemory mapped;
    if (rows == TRows::MappedBuffer) {
      mapped = TPixelMemory(pictureBytes);
    } else {
      heap.resize(pictureBytes);
    }
    uint8_t* const picture = rows == TRows::MappedBuffer ? mapped.Data() : heap.data();
    while (info.output_scanline < info.output_height) {
      JSAMPROW row =
          picture + (keepRows ? size_t(info.output_scanline) * info.output_width * 3 : 0);
      jpeg_read_scanlines(&info, &row, 1);
    }
    pixels = int64_t(info.output_width) * info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(picture);
    state.SetIterationTime(ProcessCpuSeconds() - start);
    faults = MinorFaults() - startFaults;
  }
  state.counters["faults"] = double(faults);
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The decoder program a user would pick, at the same scale and DCT.
void BM_Djpeg(benchmark::State& state, bool forOutput) {
  const int32_t level = forOutput ? LevelForOutput() : 0;
  const std::string command = "djpeg -dct fast -scale 1/" + std::to_string(1 << level) + " '" +
                              PicturePath() + "' > /dev/null";
  for (auto _ : state) {
    const double start = ChildrenCpuSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("djpeg failed");
    state.SetIterationTime(ChildrenCpuSeconds() - start);
  }
  const int64_t side = int64_t{1} << level;
  state.SetItemsProcessed(state.iterations() * ((6000 + side - 1) / side) *
                          ((4000 + side - 1) / side));
}

}  // namespace

// CPU time measured by each benchmark itself, five runs each for a median.
#define ORV_JPEG_BENCH(...)           \
  BENCHMARK_CAPTURE(__VA_ARGS__)      \
      ->UseManualTime()               \
      ->Unit(benchmark::kMillisecond) \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly()

ORV_JPEG_BENCH(BM_OrvJpegLevel, for_1920x1080, true);
ORV_JPEG_BENCH(BM_LibjpegLevel, for_1920x1080_into_memory, true, TRows::HeapBuffer);
ORV_JPEG_BENCH(BM_LibjpegLevel, for_1920x1080_into_mapped_memory, true, TRows::MappedBuffer);
ORV_JPEG_BENCH(BM_LibjpegLevel, for_1920x1080_rows_discarded, true, TRows::Discarded);
ORV_JPEG_BENCH(BM_Djpeg, for_1920x1080, true);
ORV_JPEG_BENCH(BM_OrvJpegLevel, whole, false);
ORV_JPEG_BENCH(BM_LibjpegLevel, whole_into_memory, false, TRows::HeapBuffer);
ORV_JPEG_BENCH(BM_LibjpegLevel, whole_into_mapped_memory, false, TRows::MappedBuffer);
ORV_JPEG_BENCH(BM_LibjpegLevel, whole_rows_discarded, false, TRows::Discarded);
ORV_JPEG_BENCH(BM_Djpeg, whole, false);

BENCHMARK_MAIN();
