// Entry streams against the raw loops a user would otherwise write: a 50 MB stored entry read
// through file stream + part stream, against a plain pread loop; a 50 MB deflated entry read
// through file stream + part stream + inflate stream, against zlib's own inflate loop over pread.
// Both in idle mode (no yields, 32 KiB pieces) and in playing mode (256-byte pieces and a 1 ms
// yield every 5 ms, by design). Every figure is bytes of entry content per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "package/InflateStream.h"
#include "package/LoadHook.h"
#include "package/PartialStream.h"

namespace {

using namespace orv;

// Each entry decodes to exactly this many bytes, and every benchmark checks its reads against it
// and reports it as bytes processed.
constexpr size_t kEntryBytes = 50u << 20;
// Size of each read the caller asks for; it is also the zlib loop's output buffer, so both sides
// hand back data in pieces of the same size.
constexpr size_t kReadBytes = 32768;
// The zlib loop reads compressed input from the file in blocks of this size.
constexpr size_t kSourceBlockBytes = 65536;

// Text-like content with stretches of noise: compresses about as well as project texts and
// converted pictures do.
std::vector<uint8_t> EntryContent(uint32_t seed) {
  // A fixed seed makes the same content on every run, so the deflated size and the work it takes
  // stay the same from run to run.
  std::mt19937 random(seed);
  const std::string words[] = {"slide ", "picture=", "music ", "fade ", "\r\n", "0.25 ", "key_"};
  std::vector<uint8_t> out;
  out.reserve(kEntryBytes);
  while (out.size() < kEntryBytes) {
    // About one pick in 64 appends 64 bytes of noise; every other pick appends one word.
    if (random() % 64 == 0) {
      for (int i = 0; i < 64; ++i) out.push_back(static_cast<uint8_t>(random()));
    } else {
      for (char c : words[random() % std::size(words)]) out.push_back(static_cast<uint8_t>(c));
    }
  }
  // The last word or noise run can go past the limit, so the content is cut back to exactly
  // kEntryBytes.
  out.resize(kEntryBytes);
  return out;
}

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& input) {
  z_stream z{};
  // Level 6 with window bits -15 gives raw deflate with no zlib header or trailer, which is the
  // form the zlib loop's inflateInit2(&z, -15) expects.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so that a single Z_FINISH call can finish the whole stream; if
  // it does not, deflate returns something other than Z_STREAM_END and this throws.
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  // Shrinks the buffer from the bound to the bytes actually written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A package-like file: some leading bytes, the stored entry, the deflated entry.
struct TBenchFile {
  TBenchFile() {
    path = (std::filesystem::temp_directory_path() /
            ("orv-bench-streams-" + std::to_string(::getpid()) + ".bin"))
               .string();
    const std::vector<uint8_t> stored = EntryContent(1);
    const std::vector<uint8_t> deflated = RawDeflate(EntryContent(2));
    // Both entries sit after 4096 filler bytes, with the deflated one right after the stored one,
    // so every read works at a nonzero file offset.
    storedOffset = 4096;
    deflatedOffset = storedOffset + static_cast<int64_t>(stored.size());
    deflatedSize = static_cast<int64_t>(deflated.size());
    TFileStream out(path, TFileAccess::Write, TFileShare::None, TFileCreation::CreateAlways);
    out.WriteExact(std::vector<uint8_t>(4096, 0xAA).data(), 4096);
    out.WriteExact(stored.data(), stored.size());
    out.WriteExact(deflated.data(), deflated.size());
  }
  // The temporary file is removed when the static object is destroyed at exit.
  ~TBenchFile() { std::remove(path.c_str()); }

  std::string path;
  int64_t storedOffset = 0;
  int64_t deflatedOffset = 0;
  int64_t deflatedSize = 0;
};

const TBenchFile& BenchFile() {
  // The file is built once, on the first call; each benchmark calls this before its timed loop, so
  // building it is never timed.
  static const TBenchFile file;
  return file;
}

// Sets the load mode for one benchmark and puts idle back afterwards.
struct TModeScope {
  explicit TModeScope(TLoadMode mode) { SetLoadMode(mode); }
  ~TModeScope() { SetLoadMode(TLoadMode::Idle); }
};

void BM_StoredPreadLoop(benchmark::State& state) {
  const TBenchFile& file = BenchFile();
  std::vector<uint8_t> buffer(kReadBytes);
  for (auto _ : state) {
    // The file is opened and closed inside the timed loop, just as the streams are constructed on
    // every iteration, so both sides pay for opening.
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    while (done < kEntryBytes) {
      // Capping each read at the bytes that remain stops it at the end of the stored entry, before
      // the deflated bytes that follow.
      const ssize_t got = ::pread(fd, buffer.data(), std::min(kReadBytes, kEntryBytes - done),
                                  static_cast<off_t>(file.storedOffset + done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}

void StoredEntry(benchmark::State& state, TLoadMode mode) {
  const TBenchFile& file = BenchFile();
  TModeScope scope(mode);
  std::vector<uint8_t> buffer(kReadBytes);
  for (auto _ : state) {
    TPartialStream entry(
        std::make_unique<TFileStream>(file.path, TFileAccess::Read, TFileShare::Read,
                                      TFileCreation::OpenExisting),
        static_cast<int64_t>(kEntryBytes), file.storedOffset);
    // Same hook setting as the deflated case, so the stored and deflated measurements drive the
    // load hook in the same way.
    entry.SetHook(32768, CallLoadHook, nullptr);
    size_t done = 0;
    while (const size_t got = entry.Read(buffer.data(), kReadBytes)) done += got;
    // A short total marks the benchmark as failed instead of reporting a false rate.
    if (done != kEntryBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}

void BM_StoredEntryIdle(benchmark::State& state) {
  StoredEntry(state, TLoadMode::Idle);
}
void BM_StoredEntryPlaying(benchmark::State& state) {
  StoredEntry(state, TLoadMode::Playing);
}

void BM_DeflatedZlibLoop(benchmark::State& state) {
  const TBenchFile& file = BenchFile();
  std::vector<uint8_t> input(kSourceBlockBytes), output(kReadBytes);
  for (auto _ : state) {
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    z_stream z{};
    inflateInit2(&z, -15);
    int64_t consumed = 0;
    size_t produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      // New input is read only when the previous block is used up and compressed bytes remain;
      // after the last block, inflate runs on its leftover state alone.
      if (z.avail_in == 0 && consumed < file.deflatedSize) {
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(kSourceBlockBytes, file.deflatedSize - consumed));
        const ssize_t got =
            ::pread(fd, input.data(), want, static_cast<off_t>(file.deflatedOffset + consumed));
        if (got <= 0) break;
        consumed += got;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(got);
      }
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      result = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible in this call, so it is not treated as
      // corrupt data.
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) break;
      // The bytes made by this call are the buffer size minus the space inflate left unused.
      produced += output.size() - z.avail_out;
    }
    inflateEnd(&z);
    ::close(fd);
    if (produced != kEntryBytes) state.SkipWithError("short inflate");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}

void DeflatedEntry(benchmark::State& state, TLoadMode mode) {
  const TBenchFile& file = BenchFile();
  TModeScope scope(mode);
  std::vector<uint8_t> buffer(kReadBytes);
  for (auto _ : state) {
    TPartialStream entry(
        std::make_unique<TFileStream>(file.path, TFileAccess::Read, TFileShare::Read,
                                      TFileCreation::OpenExisting),
        file.deflatedSize, file.deflatedOffset);
    entry.SetHook(32768, CallLoadHook, nullptr);
    TInflateStream stream(entry, -1);
    size_t done = 0;
    while (const size_t got = stream.Read(buffer.data(), kReadBytes)) done += got;
    if (done != kEntryBytes) state.SkipWithError("short inflate");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}

void BM_DeflatedEntryIdle(benchmark::State& state) {
  DeflatedEntry(state, TLoadMode::Idle);
}
void BM_DeflatedEntryPlaying(benchmark::State& state) {
  DeflatedEntry(state, TLoadMode::Playing);
}

// None of these use UseRealTime, so the byte rates are worked out from the CPU time of the
// benchmark thread, not wall time.
BENCHMARK(BM_StoredPreadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntryIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntryPlaying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflatedZlibLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflatedEntryIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflatedEntryPlaying)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
