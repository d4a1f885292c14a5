/*
 * Tests that OSCodeFor maps a major.minor version and a service text to the expected code, where
 * the service text changes the answer only for some versions, and that the running system reports
 * code 10.
 */
#include "foundation/OSVersion.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(OSVersion, CodesByVersion) {
  const struct {
    unsigned major, minor;
    const char* service;
    int code;
  } cases[] = {
      {3, 51, "", 6},  {4, 0, "", 1},   {4, 9, "", 1},  {4, 10, "", 3},  {4, 10, "A", 4},
      {4, 10, "B", 3}, {4, 89, "A", 4}, {4, 90, "", 5}, {5, 0, "", 7},   {5, 1, "", 8},
      {5, 2, "", 9},   {5, 3, "", 0},   {6, 0, "", 10}, {10, 0, "", 10}, {2, 0, "", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " " + c.service);
    EXPECT_EQ(OSCodeFor(c.major, c.minor, c.service), c.code);
  }
}

TEST(OSVersion, LinuxIsALaterSystem) {
  EXPECT_EQ(GetOSCode(), 10);
  // IsOSCodeIn answers whether the current code is one of those listed.
  EXPECT_TRUE(IsOSCodeIn({7, 8, 9, 10}));
  EXPECT_FALSE(IsOSCodeIn({1, 3, 4, 5}));
}

}  // namespace
}  // namespace orv
