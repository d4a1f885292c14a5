#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/PngWriter.h"
#include "graphics/PngWriterTestUtil.h"

namespace orv {
namespace {

using namespace png_test;

// Frames through the worker thread come out byte for byte as written directly, each under its
// own name, including the one still in hand when the writer is destroyed.
TEST(PngWriter, FrameWriterThreadWritesEveryFrameAsDirectly) {
  constexpr int kFrames = 5;
  constexpr int32_t kWidth = 29, kHeight = 11;
  std::vector<std::vector<uint32_t>> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(NoiseFrame(kWidth, kHeight, uint32_t(i)));
  auto threaded = [](int i) {
    return TempPath(("threaded-" + std::to_string(i) + ".png").c_str());
  };
  {
    TPngFrameWriter writer;
    for (int i = 0; i < kFrames - 1; ++i) writer.Write(threaded(i), kWidth, kHeight, frames[i]);
    writer.Finish();
    writer.Write(threaded(kFrames - 1), kWidth, kHeight, frames[kFrames - 1]);
  }
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    const std::string direct = TempPath("direct.png");
    WritePngPixels(direct, kWidth, kHeight, frames[i].data(), kWidth);
    const std::string bytes = FileBytes(threaded(i));
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, FileBytes(direct));
    ExpectFrame(threaded(i), frames[i].data(), kWidth, kHeight, kWidth);
    std::filesystem::remove(direct);
    std::filesystem::remove(threaded(i));
  }
}

// A frame that fails on the worker is reported by the next call, once, with its path; the
// writer goes on with later frames. A frame whose pixels do not match its size is refused.
TEST(PngWriter, FrameWriterThreadReportsErrorsToTheCaller) {
  const std::vector<uint32_t> frame = NoiseFrame(4, 3, 1);
  TPngFrameWriter writer;
  writer.Write("/nonexistent-dir/a.png", 4, 3, frame);
  const std::string next = TempPath("after-error.png");
  try {
    writer.Write(next, 4, 3, frame);
    FAIL() << "no exception";
  } catch (const EPngWriteError& e) {
    EXPECT_NE(e.Message().find("/nonexistent-dir/a.png"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(next));  // refused with the error
  writer.Write(next, 4, 3, frame);
  EXPECT_NO_THROW(writer.Finish());
  ExpectFrame(next, frame.data(), 4, 3, 4);
  std::filesystem::remove(next);

  writer.Write("/nonexistent-dir/b.png", 4, 3, frame);
  EXPECT_THROW(writer.Finish(), EPngWriteError);
  EXPECT_NO_THROW(writer.Finish());
  EXPECT_THROW(writer.Write(next, 5, 3, frame), EPngWriteError);
  EXPECT_THROW(writer.Write(next, 0, 0, {}), EPngWriteError);
}

}  // namespace
}  // namespace orv
