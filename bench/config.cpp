// Loading a large project text and looking keys up in it, against Python's configparser on the
// same text (run from here, timed inside the interpreter so its start-up is not counted), with a
// plain copy of the bytes as the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "foundation/MemoryStream.h"

using namespace orv;

namespace {

// A project of `slides` slides of about 10 KB each: slide keys, picture objects holding nested
// text and box objects, key-point lists and colours, with comments and empty lines between.
std::string MakeProject(int slides) {
  std::string text =
      "\xEF\xBB\xBF; generated project\r\n[main]\r\nopt_title=Benchmark show\r\nopt_loop=1\r\n";
  text += "opt_slides=" + std::to_string(slides) + "\r\n\r\n";
  for (int s = 1; s <= slides; ++s) {
    const std::string n = std::to_string(s);
    text += "[slide" + n + "]\r\nduration=5000\r\ntransition=" + std::to_string(s % 40) +
            "\r\ntransitionlength=1500\r\nbackground=0,0,0\r\n";
    for (int o = 0; o < 15; ++o) {
      const std::string on = std::to_string(o);
      text += "object Picture " + on + ": Picture\r\n";
      text += "  file=pictures/slide" + n + "_" + on + ".jpg\r\n  position=0.125,-0.25\r\n";
      text +=
          "  size=1920,1080\r\n  opacity=100\r\n  rotation=0\r\n  "
          "keypoints=0,0,0,1000,0.5,0.5,2000,1,1\r\n";
      text += "  ; caption below\r\n";
      for (int c = 0; c < 2; ++c) {
        text += "  object Caption " + std::to_string(c) + ": Text\r\n";
        text += "    text=Slide " + n + " caption with a few words of text\r\n";
        text += "    font=Arial\r\n    fontsize=24\r\n    color=255,255,255,255\r\n";
        text += "    shadow=1\r\n    shadowcolor=0,0,0,128\r\n    align=center\r\n";
        text += "    keypoints=0,0,0,500,1,1\r\n";
        text += "  end\r\n";
      }
      text += "end\r\n";
    }
    text += "\r\n";
  }
  return text;
}

const std::string& Project(int slides) {
  static std::string small, large;
  std::string& text = slides <= 200 ? small : large;
  if (text.empty()) text = MakeProject(slides);
  return text;
}

TMemoryStream& StreamOf(const std::string& text) {
  static TMemoryStream stream;
  stream.Clear();
  stream.WriteExact(text.data(), text.size());
  return stream;
}

void BM_CopyBytes(benchmark::State& state) {
  const std::string& text = Project(static_cast<int>(state.range(0)));
  std::vector<char> copy(text.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_LoadProject(benchmark::State& state) {
  const std::string& text = Project(static_cast<int>(state.range(0)));
  TMemoryStream& stream = StreamOf(text);
  for (auto _ : state) {
    stream.SetPosition(0);
    auto document = std::make_unique<TIniFile>();
    if (!document->LoadFromStream(stream)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(document->First());
    // Only the parse is timed: a player keeps its project until it ends.
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

// One lookup: find the slide section, then read one key of it (every tenth from a nested
// object, found through the object links).
void BM_Lookups(benchmark::State& state) {
  constexpr int kSlides = 2000;
  constexpr int64_t kLookups = 1000000;
  TMemoryStream& stream = StreamOf(Project(kSlides));
  stream.SetPosition(0);
  TIniFile document;
  document.LoadFromStream(stream);
  std::vector<TWideString> sections;
  for (int s = 1; s <= kSlides; ++s) {
    const std::string name = "Slide" + std::to_string(s);
    sections.emplace_back(name.begin(), name.end());
  }
  const std::u16string_view keys[] = {u"duration", u"Transition", u"transitionlength",
                                      u"background"};
  for (auto _ : state) {
    int64_t sum = 0;
    for (int64_t i = 0; i < kLookups; ++i) {
      const TIniSection* section =
          document.FindSection(sections[static_cast<size_t>(i * 7919 % kSlides)]);
      if (i % 10 == 0) {
        sum += section->FirstObject()->FirstObject()->ReadInt(u"fontsize", 0);
      } else {
        sum += section->ReadInt(keys[i & 3], 0);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

// Python's configparser on the same text. It reads indented lines as continuations of the value
// above, so it gets the text with indentation removed: every line then is a key as it is for us.
// The interpreter times itself in process CPU time (as the rates above are CPU time); start-up
// and file reading are not counted.
void BM_PythonConfigParser(benchmark::State& state) {
  const int slides = static_cast<int>(state.range(0));
  const std::string& text = Project(slides);
  const std::string path = "/tmp/orv_bench_config_" + std::to_string(slides) + ".ini";
  {
    std::ofstream out(path, std::ios::binary);
    size_t start = 3;  // no byte-order mark
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      end = end == std::string::npos ? text.size() : end + 1;
      size_t first = text.find_first_not_of(' ', start);
      out.write(text.data() + first, static_cast<std::streamsize>(end - first));
      start = end;
    }
  }
  const std::string script =
      "import configparser,time,sys\n"
      "text=open(sys.argv[1],encoding='utf-8').read()\n"
      "t=time.process_time()\n"
      "cp=configparser.ConfigParser(strict=False,allow_no_value=True,interpolation=None,"
      "delimiters=('=',),comment_prefixes=(';',))\n"
      "cp.read_string(text)\n"
      "load=time.process_time()-t\n"
      "names=['slide%d'%((i*7919)%" +
      std::to_string(slides) +
      "+1) for i in range(1000)]\n"
      "keys=['duration','transition','transitionlength','background']\n"
      "t=time.process_time()\n"
      "s=0\n"
      "for i in range(" +
      std::string(slides >= 2000 ? "1000000" : "0") +
      "):\n"
      " s+=int(cp[names[i%1000]][keys[i&3]].split(',')[0])\n"
      "look=time.process_time()-t\n"
      "print(load,look)\n";
  const std::string scriptPath = "/tmp/orv_bench_config.py";
  std::ofstream(scriptPath) << script;
  for (auto _ : state) {
    FILE* pipe = popen(("python3 " + scriptPath + " " + path).c_str(), "r");
    double load = 0, look = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%lf %lf", &load, &look) != 2) {
      if (pipe != nullptr) pclose(pipe);
      state.SkipWithError("python3 failed");
      break;
    }
    pclose(pipe);
    state.SetIterationTime(load);
    if (slides >= 2000) state.counters["lookups_per_s"] = 1e6 / look;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_CopyBytes)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonConfigParser)
    ->Arg(200)
    ->Arg(2000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
