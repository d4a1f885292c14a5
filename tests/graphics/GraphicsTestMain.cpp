#include <gtest/gtest.h>

#include "graphics/BitmapFactory.h"

namespace {

// The imaging modules start explicitly, as the program's entry starts them.
class TGraphicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { orv::InitGraphics(); }
  void TearDown() override { orv::FinalizeGraphics(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TGraphicsEnvironment);

}  // namespace
