#include "graphics/JpegData.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/PictureTestUtil.h"

namespace orv {
namespace {

using test::DataPath;
using test::ParsePnm;
using test::PhotoPath;
using test::ReadFileBytes;
using test::RunCommand;
using test::ToolAvailable;

// Collects a decode into one top-down buffer of blue, green, red rows.
class TBufferTarget : public TJpegDecodeTarget {
 public:
  bool Allocate(int32_t width, int32_t height) noexcept override {
    Width = width;
    Height = height;
    Pixels.assign(size_t(width) * height * 3, 0);
    return true;
  }
  uint8_t* Row(int32_t y) noexcept override { return Pixels.data() + size_t(y) * Width * 3; }
  void Progress(float fraction) noexcept override { LastProgress = fraction; }

  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
  float LastProgress = -1;
};

struct TJpegCase {
  const char* name;
  std::string path;
};

// Every DCT-scaled level decodes to exactly the pixels the library's own decoder writes with the
// same settings: colour files straight, greyscale files through the 236-level ordered quantiser.
TEST(JpegData, LevelsMatchReferenceDecoder) {
  if (!ToolAvailable("djpeg")) GTEST_SKIP() << "djpeg not installed";
  const TJpegCase cases[] = {
      {"baseline colour photo", PhotoPath("Landscape_1.jpg")},
      {"progressive colour, odd size", DataPath("photo_progressive.jpg")},
      {"greyscale, odd size", DataPath("photo_grey.jpg")},
  };
  for (const TJpegCase& c : cases) {
    auto data = TJPEGData::Create(ReadFileBytes(c.path));
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
      std::string command = "djpeg -dct fast -scale 1/" + std::to_string(1 << level);
      if (data->Greyscale()) command += " -colors 236 -dither ordered -onepass";
      auto output = RunCommand(command + " '" + c.path + "'");
      ASSERT_TRUE(output.has_value());
      auto reference = ParsePnm(*output);
      ASSERT_TRUE(reference.has_value());

      TBufferTarget target;
      data->Decode(level, target);
      ASSERT_EQ(target.Width, reference->Width);
      ASSERT_EQ(target.Height, reference->Height);
      EXPECT_EQ(target.Width, data->ScaledWidth(level));
      EXPECT_EQ(target.Height, data->ScaledHeight(level));
      EXPECT_FLOAT_EQ(target.LastProgress, 1.0f);
      size_t mismatches = 0;
      const size_t pixels = size_t(target.Width) * target.Height;
      for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* ours = &target.Pixels[i * 3];
        if (reference->Channels == 1) {
          const uint8_t grey = reference->Pixels[i];
          mismatches += ours[0] != grey || ours[1] != grey || ours[2] != grey;
        } else {
          const uint8_t* rgb = &reference->Pixels[i * 3];
          mismatches += ours[0] != rgb[2] || ours[1] != rgb[1] || ours[2] != rgb[0];
        }
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

TEST(JpegData, HeaderFacts) {
  auto photo = TJPEGData::Create(ReadFileBytes(PhotoPath("Landscape_6.jpg")));
  EXPECT_EQ(photo->Width(), 1200);
  EXPECT_EQ(photo->Height(), 1800);
  EXPECT_FALSE(photo->Greyscale());
  EXPECT_FALSE(photo->MultiScan());
  auto progressive = TJPEGData::Create(ReadFileBytes(DataPath("photo_progressive.jpg")));
  EXPECT_TRUE(progressive->MultiScan());
  EXPECT_EQ(progressive->ScaledWidth(3), 55);  // 437 / 8 rounded up
  auto grey = TJPEGData::Create(ReadFileBytes(DataPath("photo_grey.jpg")));
  EXPECT_TRUE(grey->Greyscale());
}

// Files the library refuses raise EJPEG with its message code; nothing escapes as a crash.
TEST(JpegData, BrokenFilesRaiseEJPEG) {
  std::vector<uint8_t> photo = ReadFileBytes(DataPath("photo_progressive.jpg"));
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a JPEG", {'B', 'M', 0, 0, 0, 0}},
      {"start of image only", {0xFF, 0xD8}},
      {"header cut", std::vector<uint8_t>(photo.begin(), photo.begin() + 100)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      auto accepted = TJPEGData::Create(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EJPEG& e) {
      EXPECT_EQ(std::string(e.what()).rfind("JPEG error #", 0), 0u) << e.what();
    }
  }
}

// A header that states a picture beyond the caps is declined before anything is allocated.
TEST(JpegData, HugeDimensionsDeclined) {
  std::vector<uint8_t> photo = ReadFileBytes(DataPath("photo_progressive.jpg"));
  // Patch the frame header (SOF2) to state 65000 x 65000.
  bool patched = false;
  for (size_t i = 2; i + 9 < photo.size(); ++i) {
    if (photo[i] == 0xFF && (photo[i + 1] == 0xC0 || photo[i + 1] == 0xC2)) {
      photo[i + 5] = 0xFD;
      photo[i + 6] = 0xE8;
      photo[i + 7] = 0xFD;
      photo[i + 8] = 0xE8;
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  EXPECT_THROW(auto declined = TJPEGData::Create(photo), EJPEG);
}

// A file cut in the middle of its scans still decodes (the library pads and warns), and a file
// whose scan data is garbage fails with EJPEG or decodes, but never crashes.
TEST(JpegData, DamagedScanDataDoesNotCrash) {
  std::vector<uint8_t> photo = ReadFileBytes(DataPath("photo_progressive.jpg"));
  std::vector<uint8_t> cut(photo.begin(), photo.begin() + long(photo.size() / 2));
  auto data = TJPEGData::Create(cut);
  TBufferTarget target;
  EXPECT_NO_THROW(data->Decode(1, target));
  EXPECT_EQ(target.Width, 219);

  std::vector<uint8_t> garbled = photo;
  for (size_t i = garbled.size() / 3; i < garbled.size() - 2; i += 7) garbled[i] = 0xFF;
  auto garbledData = TJPEGData::Create(garbled);
  try {
    garbledData->Decode(0, target);
  } catch (const EJPEG&) {
  }
}

}  // namespace
}  // namespace orv
