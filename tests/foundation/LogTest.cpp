#include "foundation/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orv-log-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Splits on CR LF; a trailing CR LF ends the last line.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
    lines.push_back(text.substr(start, pos - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// A log with fixed thread and clock seams, writing to a vector.
class TFixedLog : public TExclLog {
 public:
  TFixedLog() {
    SetWriteTarget([this](std::string_view line) { lines.emplace_back(line); });
  }
  std::vector<std::string> lines;
  uint32_t threadId = 0x2A4;
  uint64_t sinceStart = 1500;

 protected:
  uint32_t CurrentThreadId() const override { return threadId; }
  uint64_t MillisecondsSinceStart() const override { return sinceStart; }
};

// Prefix text, "#" with at least four upper-case hex digits, the milliseconds in brackets.
TEST(Log, LinePrefixes) {
  TFixedLog log;
  log.SetPrefix("P:");
  log.WriteLine(std::string_view("plain"));
  log.SetThreadPrefix(true);
  log.WriteLine(std::string_view("thread"));
  log.SetTimePrefix(true);
  log.WriteLine(std::string_view("both"));
  log.SetThreadPrefix(false);
  log.threadId = 0x12345;
  log.WriteLine(std::string_view("time"));
  log.SetThreadPrefix(true);
  log.WriteLine(u"wide \u00e9");
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"P:plain", "P:#02A4 thread", "P:#02A4 [1500] both",
                                      "P:[1500] time", "P:#12345 [1500] wide \xC3\xA9"}));
}

TEST(Log, TypedWriters) {
  TFixedLog log;
  const double reals[] = {0.5, -2, 1e-17};
  const int64_t ints[] = {1, -2, INT64_MAX};
  log.WriteInt("n=", -42, ";");
  log.WriteReal("r=", 1.25, "");
  log.WriteReal("", 3.0, "");
  log.WriteReal("", 0.1, "");
  log.WriteReals("[", reals, "]");
  log.WriteInts("", ints, "");
  log.WritePoint("at ", -3, 7, "");
  log.WriteBool("", true, "/");
  log.WriteBool("", false, "");
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"n=-42;", "r=1.25", "3", "0.1", "[0.5, -2, 0]",
                                      "1, -2, 9223372036854775807", "at -3, 7", "True/", "False"}));
  log.lines.clear();
  log.WriteElapsed("took ", TLog::GetTick() + 1000, " ms");  // a start in the future counts as 0
  EXPECT_EQ(log.lines, (std::vector<std::string>{"took 0 ms"}));
}

TEST(Log, TimeFormat) {
  // 2024-02-29 13:04:05.007 UTC, shown in local time.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(TLog::FormatTime(1709211845007), "29.02.2024 13:04:05,007");
}

// A file log read back: byte order mark, CR LF lines, banners without the prefixes.
TEST(Log, FileLogWithBanners) {
  TempDir dir;
  std::string path = dir.File("show.log");
  {
    TFileLog log(path);
    EXPECT_EQ(log.FileName(), path);
    log.SetThreadPrefix(true);
    log.SetTimePrefix(true);
    log.WriteStartBanner();
    log.WriteLine(std::string_view("middle"));
    log.WriteStopBanner();
  }
  std::string text = ReadFile(path);
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines = CrLfLines(text.substr(3));
  ASSERT_EQ(lines.size(), 10u) << text;
  const std::string equals(64, '='), dashes(64, '-');
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], equals);
  EXPECT_EQ(lines[2].rfind("Program : /", 0), 0u) << lines[2];
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex(R"(started : \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d,\d{3})")))
      << lines[3];
  EXPECT_EQ(lines[4], equals);
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(#[0-9A-F]{4,} \[\d+\] middle)")))
      << lines[5];
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], dashes);
  EXPECT_TRUE(std::regex_match(
      lines[8],
      std::regex(
          R"(Program stoped : \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d,\d{3} \(work time : \d+ ms\))")))
      << lines[8];
  EXPECT_EQ(lines[9], dashes);
}

// An existing file is replaced, not appended to.
TEST(Log, FileLogReplacesExistingFile) {
  TempDir dir;
  std::string path = dir.File("x.log");
  std::ofstream(path) << "old content that is longer than the new one\n";
  { TFileLog(path).WriteLine(std::string_view("new")); }
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBFnew\r\n");
}

// A symbolic link at the final component is not followed: its target stays untouched and the
// log writes nothing.
TEST(Log, FileLogDoesNotFollowSymlink) {
  TempDir dir;
  std::string target = dir.File("target.txt");
  std::ofstream(target) << "keep";
  std::string link = dir.File("link.log");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  TFileLog log(link);
  EXPECT_EQ(log.Stream(), nullptr);
  log.WriteLine(std::string_view("ignored"));
  EXPECT_EQ(ReadFile(target), "keep");
}

// An unopenable file leaves a log that writes nothing and does not fail.
TEST(Log, UnopenableFileLogWritesNothing) {
  TFileLog log("/nonexistent-orv-folder/sub/x.log");
  EXPECT_EQ(log.Stream(), nullptr);
  EXPECT_EQ(log.FileName(), "");
  log.WriteStartBanner();
}

// A folder that refuses the file sends the log under the state folder instead. Root may write
// anywhere, so as root the check runs in a child process that drops to the "nobody" user.
TEST(Log, FileLogFallsBackToStateFolder) {
  TempDir dir;
  chmod(dir.path.c_str(), 0777);
  std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  chmod(locked.c_str(), 0555);
  std::string state = dir.File("state");
  const auto scenario = [&]() -> bool {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::string used;
    {
      TFileLog log(locked + "/prog.log");
      used = log.FileName();
      log.WriteLine(std::string_view("moved"));
    }
    unsetenv("XDG_STATE_HOME");
    return used == state + "/orv/prog.log" && ReadFile(used) == "\xEF\xBB\xBFmoved\r\n";
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(scenario());
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(scenario() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot become nobody, 1: the log did not move";
}

// A memory log saves what it collected at the end, and writes no file when it collected nothing.
TEST(Log, MemLogSavesOnlyWhatItCollected) {
  TempDir dir;
  std::string empty = dir.File("empty.log");
  { TMemLog log(true, empty); }
  EXPECT_FALSE(fs::exists(empty));

  std::string full = dir.File("full.log");
  {
    TMemLog log(true, full);
    log.WriteLine(std::string_view("one"));
    log.WriteLine(std::string_view("two"));
    EXPECT_FALSE(fs::exists(full));
  }
  EXPECT_EQ(ReadFile(full), "\xEF\xBB\xBFone\r\ntwo\r\n");

  std::string unsaved = dir.File("unsaved.log");
  {
    TMemLog log(false, unsaved);
    log.WriteLine(std::string_view("kept in memory"));
  }
  EXPECT_FALSE(fs::exists(unsaved));
}

TEST(Log, LogFileNames) {
  const struct {
    const char* program;
    const char* log;
  } cases[] = {
      {"/opt/orv/orvplay", "/opt/orv/orvplay.log"},
      {"/opt/orv/show.exe", "/opt/orv/show.log"},
      {"/opt/orv.d/orvplay", "/opt/orv.d/orvplay.log"},
      {"/opt/a/show.tar.gz", "/opt/a/show.tar.log"},
      {"/opt/a/.hidden", "/opt/a/.hidden.log"},
      {"relative.scr", "relative.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(LogFileNameFor(c.program), c.log);
  }
}

// Writers on several threads never mix their lines.
TEST(Log, ExclLogKeepsLinesWhole) {
  TFixedLog log;
  log.SetThreadPrefix(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 500; ++i) log.WriteLine(std::string_view("thread " + std::to_string(t)));
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(log.lines.size(), 2000u);
  for (const std::string& line : log.lines)
    ASSERT_TRUE(std::regex_match(line, std::regex(R"(#02A4 thread [0-3])"))) << line;
}

TEST(Log, GlobalLogStartsSilentAndIsReplaced) {
  SetGlobalLog(nullptr);
  EXPECT_EQ(GlobalLog().ClassName(), "TLog");
  std::vector<std::string> lines;
  auto log = std::make_unique<TLog>();
  log->SetWriteTarget([&lines](std::string_view line) { lines.emplace_back(line); });
  SetGlobalLog(std::move(log));
  GlobalLog().WriteLine(std::string_view("to the global log"));
  SetGlobalLog(nullptr);
  GlobalLog().WriteLine(std::string_view("nowhere"));
  EXPECT_EQ(lines, (std::vector<std::string>{"to the global log"}));
}

}  // namespace
}  // namespace orv
