// Package reading speed, each figure beside the cost of plainly copying the same bytes:
//  - opening a package of 2,000 entries (trailer, directory inflate and parse, first entry read)
//    against reading the whole package file;
//  - orvpack extract of a large package of stored entries against cp of the same file and cp -r
//    of the files it holds, and orvpack cat of its largest entry (half the package) against cat
//    of the whole package file.
// The large package is ORV_BENCH_EXTRACT_MB megabytes (1024 unless set), written once per run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "package/OrvUnpack.h"
#include "package/PackageWriter.h"
#include "package/PackedFileSource.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

// orvpack is built beside this program.
const std::string& OrvPack() {
  static const std::string path =
      (fs::read_symlink("/proc/self/exe").parent_path() / "orvpack").string();
  return path;
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("orv_bench_package_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

std::string Bytes(size_t size, unsigned seed) {
  std::string out(size, '\0');
  uint32_t state = seed + 1;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

const std::string& ManyEntriesPackage() {
  static const std::string path = [] {
    std::vector<TPackInput> inputs;
    inputs.push_back({u"Project.orv", {}, "[Main]\r\n", TStorageMethod::Stored});
    for (int i = 1; i < 2000; ++i) {
      const std::string name = "C:\\Users\\author\\Pictures\\Holiday " + std::to_string(i) + ".jpg";
      inputs.push_back(
          {TWideString(name.begin(), name.end()), {}, Bytes(512, i), TStorageMethod::Stored});
    }
    const std::string file = (Folder() / "many.dat").string();
    WritePackage(file, inputs, {});
    return file;
  }();
  return path;
}

int64_t LargeBytes() {
  const char* text = std::getenv("ORV_BENCH_EXTRACT_MB");
  const int64_t megabytes = text != nullptr ? std::atoll(text) : 1024;
  return std::max<int64_t>(1, megabytes) << 20;
}

// A large show: one big entry (a video-sized file) and many picture-sized ones, stored.
const std::string& LargePackage() {
  static const std::string path = [] {
    const fs::path show = Folder() / "large";
    fs::create_directories(show / "Pictures");
    const int64_t total = LargeBytes();
    const std::string chunk = Bytes(1 << 20, 7);
    {
      std::unique_ptr<FILE, int (*)(FILE*)> big(std::fopen((show / "big.bin").c_str(), "wb"),
                                                &std::fclose);
      for (int64_t written = 0; written < total / 2; written += chunk.size()) {
        std::fwrite(chunk.data(), 1, chunk.size(), big.get());
      }
    }
    for (int64_t i = 0, written = 0; written < total / 2; ++i, written += chunk.size()) {
      std::unique_ptr<FILE, int (*)(FILE*)> file(
          std::fopen((show / "Pictures" / ("p" + std::to_string(i) + ".jpg")).c_str(), "wb"),
          &std::fclose);
      std::fwrite(chunk.data(), 1, chunk.size(), file.get());
    }
    std::ofstream(show / "Project.orv") << "[Main]\r\n";
    const std::string file = (Folder() / "large.dat").string();
    const std::string command = OrvPack() + " pack " + show.string() + " -o " + file;
    if (std::system(command.c_str()) != 0) std::abort();
    // Written back before any measurement, so no benchmark pays for the set-up's writes.
    if (std::system("sync") != 0) std::abort();
    return file;
  }();
  return path;
}

void ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::unique_ptr<char[]> buffer(new char[1 << 20]);
  while (::read(fd, buffer.get(), 1 << 20) > 0) {
  }
  ::close(fd);
}

void BM_OpenPackage2000(benchmark::State& state) {
  const std::string& path = ManyEntriesPackage();
  char first[512];
  for (auto _ : state) {
    auto* reader = new TOrvUnpack(path);
    TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(reader, true);
    TObjectPtr<TStream> stream = source->OpenEntry(u"Project.orv", TLoadHookUse::Attach);
    benchmark::DoNotOptimize(stream->Read(first, sizeof(first)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_OpenPackage2000)->Unit(benchmark::kMillisecond);

// Baseline: the same package file read whole, as cat would.
void BM_ReadPackageFile2000(benchmark::State& state) {
  const std::string& path = ManyEntriesPackage();
  for (auto _ : state) ReadWholeFile(path);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_ReadPackageFile2000)->Unit(benchmark::kMillisecond);

void RunTimed(benchmark::State& state, const std::string& command, const fs::path& cleanup) {
  const std::string& path = LargePackage();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("command failed");
    state.PauseTiming();
    fs::remove_all(cleanup);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void BM_OrvPackExtract(benchmark::State& state) {
  const fs::path out = Folder() / "extracted";
  RunTimed(state, OrvPack() + " extract " + LargePackage() + " " + out.string(), out);
}
BENCHMARK(BM_OrvPackExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: copying the package file.
void BM_CopyPackageFile(benchmark::State& state) {
  const fs::path out = Folder() / "copied.dat";
  RunTimed(state, "cp " + LargePackage() + " " + out.string(), out);
}
BENCHMARK(BM_CopyPackageFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: copying the same files as a tree (creating many files costs more than one big one).
void BM_CopyShowTree(benchmark::State& state) {
  const fs::path out = Folder() / "tree";
  RunTimed(state, "cp -r " + (Folder() / "large").string() + " " + out.string(), out);
}
BENCHMARK(BM_CopyShowTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OrvPackCatBigEntry(benchmark::State& state) {
  const fs::path out = Folder() / "cat.bin";
  RunTimed(state, OrvPack() + " cat " + LargePackage() + " big.bin > " + out.string(), out);
}
BENCHMARK(BM_OrvPackCatBigEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: cat of the whole package file.
void BM_CatPackageFile(benchmark::State& state) {
  const fs::path out = Folder() / "cat.bin";
  RunTimed(state, "cat " + LargePackage() + " > " + out.string(), out);
}
BENCHMARK(BM_CatPackageFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
  return 0;
}
