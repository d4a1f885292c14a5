/*
 * Checks how a path is resolved against the program folder, which show a command line selects and
 * whether it is a project, and which slide the show starts at.
 */
#include "app/ShowPath.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/CommandsStorage.h"

namespace orv {
namespace {

// Relative paths are appended to the program folder; leading ".." segments, with '/' or '\', climb
// up and stop at the root; ".." later in a path, or alone, is kept as text; absolute, drive-letter
// and UNC paths pass unchanged.
TEST(ShowPath, ResolveAgainstProgramDir) {
  const struct {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"show.orv", "/opt/orv/bin/show.orv"},
      {"shows/a b/x.txt", "/opt/orv/bin/shows/a b/x.txt"},
      {"../x.exe", "/opt/orv/x.exe"},
      {"..\\x.exe", "/opt/orv/x.exe"},
      {"../../../../../x", "/x"},
      {"a/../b", "/opt/orv/bin/a/../b"},
      {"/abs/show.exe", "/abs/show.exe"},
      {"C:\\shows\\x.exe", "C:\\shows\\x.exe"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"..", "/opt/orv/bin/.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ResolveAgainstProgramDir(c.path, "/opt/orv/bin/"), c.resolved);
  }
}

// "-filename" wins over "-exename" and marks a project; relative values resolve against "/p/", and
// a switch without a value falls back to the program path.
TEST(ShowPath, WhichShow) {
  const struct {
    std::vector<std::string> raw;
    const char* path;
    bool project;
  } cases[] = {
      {{"/p/orvplay"}, "/p/orvplay", false},
      {{"/p/orvplay", "-exename", "other.exe"}, "/p/other.exe", false},
      {{"/p/orvplay", "-FILENAME", "/a b/x.orv"}, "/a b/x.orv", true},
      {{"/p/orvplay", "-exename", "e.exe", "-filename", "proj.txt"}, "/p/proj.txt", true},
      {{"/p/orvplay", "-filename"}, "/p/orvplay", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.back());
    TCommandsStorage store(c.raw);
    TShowPath show = ShowPathOf(store, "/p/orvplay", "/p/");
    EXPECT_EQ(show.path, c.path);
    EXPECT_EQ(show.project, c.project);
  }
}

// "-slide" in any case: 3 starts at the third slide; 0, -2 and a word at the first.
TEST(ShowPath, StartSlide) {
  // The index is zero-based; 1, 0, negatives, words and a missing value all give the first slide.
  const struct {
    std::vector<std::string> raw;
    int32_t index;
  } cases[] = {
      {{"p"}, 0},
      {{"p", "-SLIDE", "3"}, 2},
      {{"p", "-slide", "0"}, 0},
      {{"p", "-slide", "-2"}, 0},
      {{"p", "-slide", "word"}, 0},
      {{"p", "-slide"}, 0},
      {{"p", "-slide", "1"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.back());
    EXPECT_EQ(StartSlideIndex(TCommandsStorage(c.raw)), c.index);
  }
}

}  // namespace
}  // namespace orv
