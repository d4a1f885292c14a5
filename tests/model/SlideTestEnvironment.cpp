#include <gtest/gtest.h>

#include "graphics/BitmapFactory.h"

namespace {

// The slide tests draw pictures: the imaging modules start before the tests and stop after them,
// as the program's entry does.
class TSlideTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { orv::InitGraphics(); }
  void TearDown() override { orv::FinalizeGraphics(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TSlideTestEnvironment);

}  // namespace
