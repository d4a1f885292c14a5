// The imaging registries are started before the render tests and finalised after them, so that
// every test may make bitmaps and the leak check at exit sees the registries released.
#include <gtest/gtest.h>

#include "graphics/BitmapFactory.h"

namespace {

class TRenderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { orv::InitGraphics(); }
  void TearDown() override { orv::FinalizeGraphics(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TRenderEnvironment);

}  // namespace
