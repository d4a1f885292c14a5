/*
 * Tests RunTimelineCommand, which writes a show's timeline to one stream and its failure reason to
 * another and returns an exit code. The fixture gives each test its own empty directory under the
 * build tree. Write puts input files there, and Run captures the code and both streams. The cases
 * open a project file, a data package and a program package, check that a seed makes pooled
 * transitions repeatable, and check the failure messages. The last test drives the built player
 * binary through the shell.
 */
#include "app/TimelineCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "package/PackageWriter.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Three slides: two with their own transitions (one longer than its slide), one without.
constexpr const char* kProject =
    "[main]\r\nopt_slidescount=3\r\nopt_synchpos1=2000\r\nopt_synchpos2=2500\r\n"
    "opt_synchpos3=6000\r\nopt_repeat=close\r\n"
    "[slide1]\r\nslideid=intro\r\nUsePersonal=1\r\nPers_Effect=1\r\nEffect_Class=2\r\n"
    "Effect_Type=3\r\nEffectTime=700\r\n"
    "[slide2]\r\npicture=pics\\sea.jpg\r\nUsePersonal=1\r\nPers_Effect=1\r\nEffect_Class=3\r\n"
    "Effect_Type=b\r\nEffectTime=1000\r\n"
    "[slide3]\r\npicture=last.png\r\n";

// Expected standard output for kProject, compared byte for byte. It must not change with the way
// the show is opened: project file, data package, program package or player binary.
constexpr const char* kTimeline =
    "0\t0\t2000\t700\t1000\t3000\t2\t3\tintro\n"
    "1\t2000\t2500\t500\t0\t2500\t3\t10\tsea\n"
    "2\t2500\t6000\t0\t0\t6000\t0\t0\tlast\n"
    "total 6000\n"
    "repeat close\n";

class TimelineCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named after the current test, so no two tests share files. It is removed
    // first so that leftovers from an earlier run cannot affect the result.
    m_dir = fs::path(ORV_BINARY_DIR) / "timeline-test" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = m_dir / name;
    // Binary mode keeps the bytes, including the \r\n line ends of kProject, unchanged. The stream
    // is a temporary, so it is closed and flushed before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  struct TResult {
    int code;
    std::string out;
    std::string err;
  };
  // Separate string streams let a test check that output stays empty on failure and that errors
  // stay empty on success.
  static TResult Run(const TTimelineRequest& request) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunTimelineCommand(request, out, err);
    return {code, out.str(), err.str()};
  }

  fs::path m_dir;
};

// A project file on disk prints its timeline.
TEST_F(TimelineCommand, PrintsProjectFile) {
  TTimelineRequest request;
  request.fileName = Write("show.orv", kProject);
  const TResult result = Run(request);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, kTimeline);
  EXPECT_EQ(result.err, "");
}

// The same show packed into a data file and appended to a program prints the same timeline.
TEST_F(TimelineCommand, PrintsPackages) {
  TPackOptions options;
  // The same single entry, the project stored with deflate, is written twice: once as a plain data
  // file and once after a stub.
  const std::vector<TPackInput> entries = {{u"Project.orv", "", kProject, TStorageMethod::Deflate}};
  const std::string dataFile = m_dir / "slideshow.dat";
  WritePackage(dataFile, entries, options);
  options.layout = TPackageLayout::ProgramFile;
  // The stub is 1000 filler bytes, so the package in the program file does not start at offset 0.
  options.stubPath = Write("stub", std::string(1000, 'x'));
  const std::string program = m_dir / "show.exe";
  WritePackage(program, entries, options);
  for (const std::string& path : {dataFile, program}) {
    SCOPED_TRACE(path);
    TTimelineRequest request;
    // Both files are opened through exeName, not fileName, and must print the same timeline as the
    // project file.
    request.exeName = path;
    const TResult result = Run(request);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, kTimeline);
  }
}

// Pooled transitions follow the seed: the same seed gives the same effect columns.
TEST_F(TimelineCommand, SeedMakesPoolRepeatable) {
  TTimelineRequest request;
  request.fileName = Write("pool.orv",
                           "[main]\nopt_slidescount=6\nopt_fx_enable=1\nopt_fx_time=500\n"
                           "opt_fx_eff2=1234\nopt_fx_eff5=ABCD\nopt_fx_eff9=5678\n");
  request.seed = 77;
  const TResult first = Run(request);
  const TResult second = Run(request);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  // Only the seed differs from the earlier runs, so any change in the output comes from the seed.
  request.seed = 78;
  EXPECT_NE(Run(request).out, first.out);
}

// Shows that cannot be opened or timed: the reason on stderr and a non-zero exit.
TEST_F(TimelineCommand, ReportsFailures) {
  const std::string missing = (m_dir / "missing.orv").string();
  const std::string notPackage = Write("plain.exe", "MZ not a package at all");
  struct TCase {
    const char* name;
    TTimelineRequest request;
    std::string err;
  };
  // Each request is listed with fileName first and exeName second, matching the use of fileName
  // for project files and exeName for packages elsewhere in this file. Messages that name a file
  // put its quoted path on a second line.
  const std::vector<TCase> cases = {
      {"missing project", {missing, "", {}, ""}, "Can`t Load .orv File\n\"" + missing + "\"\n"},
      {"decreasing ends",
       {Write("bad.orv", "[main]\nopt_slidescount=2\nopt_synchpos1=5\nopt_synchpos2=4\n"),
        "",
        {},
        ""},
       "Incorrect time\n"},
      {"no slides",
       {Write("empty.orv", "[main]\nopt_repeat=stop\n"), "", {}, ""},
       "The show has no slides\n"},
      {"missing package", {"", missing, {}, ""}, "Slideshow File not Found\n\"" + missing + "\"\n"},
      {"not a package",
       {"", notPackage, {}, ""},
       "Can`t Load Executable\n\"" + notPackage + "\"\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.request);
    EXPECT_NE(result.code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// Runs a command line through the shell; returns its exit status and standard output.
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen is reported as exit status -1 with empty output.
  if (pipe == nullptr) return {-1, out};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  // A process that did not exit normally, such as one killed by a signal, also yields -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The player itself: a package made by orvpack and the project file beside it print the same
// timeline, without a display.
TEST_F(TimelineCommand, PlayerPrintsTimelineOfOrvpackPackage) {
  const fs::path player = fs::path(ORV_BINARY_DIR) / "orvplay";
  const fs::path orvpack = fs::path(ORV_BINARY_DIR) / "orvpack";
  // The test needs both executables in the build directory and is skipped rather than failed
  // without them.
  if (!fs::exists(player) || !fs::exists(orvpack)) GTEST_SKIP() << "orvplay or orvpack not built";
  fs::create_directories(m_dir / "show");
  const std::string project = Write("show/Project.orv", kProject);
  const std::string package = (m_dir / "show.dat").string();
  const auto [packCode, packOut] =
      Shell("'" + orvpack.string() + "' pack '" + (m_dir / "show").string() + "' -o '" + package +
            "' --method deflate >/dev/null 2>&1");
  ASSERT_EQ(packCode, 0) << packOut;
  // The SDL dummy video and audio drivers let the player run without a display or audio device.
  const std::string env = "ORV_NO_MESSAGEBOX=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  const auto [code, out] =
      Shell(env + "'" + player.string() + "' -timeline -exename '" + package + "'");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, kTimeline);
  const auto [fileCode, fileOut] =
      Shell(env + "'" + player.string() + "' -Timeline -filename '" + project + "' -seed 5");
  EXPECT_EQ(fileCode, 0);
  EXPECT_EQ(fileOut, kTimeline);
  const auto [badCode, badOut] = Shell(env + "'" + player.string() + "' -timeline -filename '" +
                                       package + ".missing' 2>/dev/null");
  EXPECT_NE(badCode, 0);
  EXPECT_EQ(badOut, "");
}

}  // namespace
}  // namespace orv
