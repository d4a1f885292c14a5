#include "package/DiskNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orv {
namespace {

namespace fs = std::filesystem;

class DiskNames : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() /
             ("orv_disknames_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "Pictures" / "Holiday");
    Touch("Pictures/Holiday/Beach.JPG");
    Touch("Pictures/song.mp3");
    Touch("Pictures/Twin.jpg");
    Touch("Pictures/TWIN.jpg");
    Touch("Pictures/Ünïcode.jpg");
  }
  void TearDown() override { fs::remove_all(m_root); }
  void Touch(const std::string& relative) { std::ofstream(m_root / relative) << "x"; }
  std::string Root() const { return m_root.string(); }

  fs::path m_root;
};

// Project names are Windows paths: "\" separates, relative names start at the project folder,
// and a name that differs only in case from one unique file finds that file.
TEST_F(DiskNames, ResolvesWindowsNames) {
  struct Case {
    const char* name;
    const char* expected;  // relative to the root; null: not found
  };
  const Case cases[] = {
      {"Pictures\\song.mp3", "Pictures/song.mp3"},
      {"Pictures/song.mp3", "Pictures/song.mp3"},
      {"pictures\\HOLIDAY\\beach.jpg", "Pictures/Holiday/Beach.JPG"},
      {"Pictures\\Twin.jpg", "Pictures/Twin.jpg"},
      {"Pictures\\twin.jpg", nullptr},  // two files match without case: ambiguous
      {"Pictures\\ÜNÏCODE.JPG", "Pictures/Ünïcode.jpg"},
      {"C:\\Pictures\\song.mp3", nullptr},
      {"c:Pictures\\song.mp3", nullptr},
      {"\\\\server\\share\\song.mp3", nullptr},
      {"Pictures\\missing.jpg", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> found = ResolveDiskName(c.name, Root());
    if (c.expected == nullptr) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(fs::path(*found), m_root / c.expected);
    }
  }
}

TEST_F(DiskNames, RootedNamesIgnoreTheBaseFolder) {
  const std::string absolute = (m_root / "Pictures" / "song.mp3").string();
  EXPECT_EQ(ResolveDiskName(absolute, "/nonexistent"), absolute);
}

}  // namespace
}  // namespace orv
