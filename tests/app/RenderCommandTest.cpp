/*
 * Checks the frame-rendering command: parsing of the "-at" time list and the "-size" value, then
 * RunRenderCommand on project files written to disk. The rendering tests look either at the
 * written PNG files or at the pixels a callback receives for each time. Each fixture test gets a
 * fresh folder under the build directory. The last test runs the built orvpack and orvplay
 * programs through the shell and compares a rendered frame with a reference made by the djpeg and
 * convert tools, using PSNR.
 */
#include "app/RenderCommand.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

// "-at" lists: whole milliseconds >= 0 in any order; anything else refuses the whole list.
TEST(RenderCommand, ParseTimes) {
  struct TCase {
    const char* text;
    bool ok;
    std::vector<int64_t> times;
  };
  // The list keeps its given order and duplicates; an empty item, a trailing comma, a sign, a
  // fraction, trailing letters or a value too large for int64 each refuse the whole list.
  const std::vector<TCase> cases = {
      {"0", true, {0}},    {"3000,0,1500", true, {3000, 0, 1500}},
      {"", false, {}},     {"1,,2", false, {}},
      {"-5", false, {}},   {"1.5", false, {}},
      {"12a", false, {}},  {"99999999999999999999", false, {}},
      {"1,2,", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto times = ParseRenderTimes(c.text);
    ASSERT_EQ(times.has_value(), c.ok);
    if (times) {
      EXPECT_EQ(*times, c.times);
    }
  }
}

// "-size WxH": both sides positive, each capped at 16384.
TEST(RenderCommand, ParseSize) {
  EXPECT_EQ(ParseRenderSize("640x480")->Width, 640);
  EXPECT_EQ(ParseRenderSize("640x480")->Height, 480);
  // A side above the cap is clamped to kMaxRenderSide, not refused.
  EXPECT_EQ(ParseRenderSize("100000x20")->Width, kMaxRenderSide);
  // Refused: no 'x', a zero or negative side, an empty side, non-digits, the empty string.
  for (const char* bad : {"640", "0x10", "10x-1", "x", "axb", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseRenderSize(bad).has_value());
  }
}

// The folder is named after the running test and wiped in SetUp, so a rerun starts empty; nothing
// removes it after the test.
class RenderCommandFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::path(ORV_BINARY_DIR) / "render-command-test" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  // Binary mode keeps '\n' as written; the returned full path goes straight into a request.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(m_dir / name, std::ios::binary) << text;
    return (m_dir / name).string();
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path m_dir;
};

// Two slides with sync positions 1000 and 2000; the show-wide background takes the given value,
// while the second slide sets its own background, so its frames do not depend on the argument.
std::string SolidShow(int colour) {
  return "[main]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\nopt_bstyle=1\nopt_"
         "bname=" +
         std::to_string(colour) +
         "\n[slide1]\n[slide2]\nUsePersonal=1\nPers_Fon=1\nbstyle=1\nbname=255\n";
}

// A project file renders one PNG per time, named after the time; the same time of shows with
// different backgrounds gives different pictures, the same seed the same bytes.
TEST_F(RenderCommandFiles, WritesOneFramePerTime) {
  TRenderRequest request;
  request.fileName = Write("green.orv", SolidShow(65280));
  request.outputDir = (m_dir / "out").string();
  // The test expects 500 ms to show the first slide with the show-wide background and 1500 ms the
  // second slide's own one.
  request.timesText = "1500,500";
  request.sizeText = "64x48";
  // The same seed in both runs is what lets the second-slide frames of the two shows compare equal
  // byte for byte.
  request.seed = 1;
  std::ostringstream err;
  ASSERT_EQ(RunRenderCommand(request, err), 0) << err.str();
  const std::string first = Read(m_dir / "out" / "frame-500.png");
  ASSERT_GT(first.size(), 8u);
  // A PNG file's signature has "PNG" in bytes 1 to 3.
  EXPECT_EQ(first.substr(1, 3), "PNG");
  ASSERT_TRUE(fs::exists(m_dir / "out" / "frame-1500.png"));
  EXPECT_NE(first, Read(m_dir / "out" / "frame-1500.png"));  // another background

  request.fileName = Write("blue.orv", SolidShow(16711680));
  request.outputDir = (m_dir / "out2").string();
  ASSERT_EQ(RunRenderCommand(request, err), 0) << err.str();
  EXPECT_NE(first, Read(m_dir / "out2" / "frame-500.png"));
  // The second slide ignores the show-wide background, so both shows give identical frames at 1500
  // ms.
  EXPECT_EQ(Read(m_dir / "out" / "frame-1500.png"), Read(m_dir / "out2" / "frame-1500.png"));
}

// A box moving along its key points is where they put it at three times: its centre goes from
// (-60, 0) at 0 ms to (60, 0) at 2000 ms relative to the slide's centre, on a 200 x 100 frame.
TEST_F(RenderCommandFiles, MovingBoxFollowsItsKeyPoints) {
  // A white 10 x 10 box on a black 200 x 100 frame; key points at 0 and 2000 ms place its centre
  // 60 px left and right of the frame centre at x 100, so columns 40, 100 and 160 are expected,
  // 1000 ms being halfway.
  const std::string show =
      "[main]\nopt_slidescount=1\nopt_synchpos1=4000\nopt_bstyle=1\nopt_bname=0\n"
      "opt_scr_width=200\nopt_scr_height=100\n[slide1]\n"
      "object b: Box\n  Size=10,10\n  Color1=255,255,255\n  FitMode=None\n  PosMode=Absolute\n"
      "  object k: KeyPoint\n    Time=0\n    Position=-60,0\n  end\n"
      "  object k: KeyPoint\n    Time=2000\n    Position=60,0\n  end\nend\n";
  TRenderRequest request;
  request.fileName = Write("box.orv", show);
  request.outputDir = (m_dir / "out").string();
  request.timesText = "0,1000,2000";
  std::vector<std::pair<int64_t, double>> centres;
  std::ostringstream err;
  // The third argument receives each time with its frame size and pixel buffer, which this test
  // inspects in place of PNG files.
  ASSERT_EQ(RunRenderCommand(request, err,
                             [&](int64_t t, TSize size, const std::vector<uint32_t>& pixels) {
                               ASSERT_EQ(size.Width, 200);
                               ASSERT_EQ(size.Height, 100);
                               // Centre of the bright pixels of the middle row.
                               double sum = 0;
                               int count = 0;
                               for (int x = 0; x < 200; ++x) {
                                 // Row 50 is the middle row, pixels are stored row by row, and a
                                 // low byte above 128 counts as bright; the box is white, so any
                                 // of its channels is bright.
                                 if ((pixels[50 * 200 + x] & 0xFF) > 128) sum += x, ++count;
                               }
                               centres.emplace_back(t, count > 0 ? sum / count : -1);
                             }),
            0)
      << err.str();
  ASSERT_EQ(centres.size(), 3u);
  const double expected[] = {40, 100, 160};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(centres[i].first);
    // A 10-pixel box centred at 40 covers columns 35 to 44, whose mean is 39.5, hence the 0.5; 1.5
    // allows for rounding of its edges.
    EXPECT_NEAR(centres[i].second, expected[i] - 0.5, 1.5);
  }
}

// Bad requests end with a message and a non-zero exit, writing nothing.
TEST_F(RenderCommandFiles, FailuresExitNonZero) {
  const std::string show = Write("show.orv", SolidShow(255));
  Write("file", "x");
  struct TCase {
    const char* name;
    std::string fileName, dir, at, size;
  };
  // Each case fails at a different stage: a bad time item, a size "12" without 'x', a missing
  // project file, and an output folder that is an existing regular file.
  const std::vector<TCase> cases = {
      {"bad -at", show, (m_dir / "a").string(), "1,x", ""},
      {"bad -size", show, (m_dir / "b").string(), "0", "12"},
      {"missing show", (m_dir / "none.orv").string(), (m_dir / "c").string(), "0", ""},
      {"folder is a file", show, (m_dir / "file").string(), "0", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRenderRequest request;
    request.fileName = c.fileName;
    request.outputDir = c.dir;
    request.timesText = c.at;
    request.sizeText = c.size;
    std::ostringstream err;
    EXPECT_NE(RunRenderCommand(request, err), 0);
    // Every failure must also explain itself on the error stream.
    EXPECT_FALSE(err.str().empty());
  }
}

// Runs a command line through the shell; returns its exit status.
int Shell(const std::string& command) {
  // std::system returns a wait status; a shell ended by a signal gives -1 here.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels of a binary PPM ("P6", maxval 255); empty when the file is not one.
std::vector<uint8_t> ReadPpm(const fs::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  // Sides are capped at 10000 so a bad header cannot cause a huge allocation.
  if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0 || width > 10000 ||
      height > 10000)
    return {};
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
  in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  // A short read means a truncated file and gives an empty result.
  if (!in) return {};
  return pixels;
}

// The whole player on a package made by orvpack: a photograph filling its one slide comes out
// as the JPEG decoder's picture resized to the frame, within a PSNR bound.
TEST_F(RenderCommandFiles, PackagedPhotoMatchesDecodedAndResizedFile) {
  const fs::path player = fs::path(ORV_BINARY_DIR) / "orvplay";
  const fs::path orvpack = fs::path(ORV_BINARY_DIR) / "orvpack";
  const fs::path photo = fs::path(ORV_SOURCE_DIR) / "../shared/fixtures/photos/Landscape_1.jpg";
  if (!fs::exists(player) || !fs::exists(orvpack) || !fs::exists(photo))
    GTEST_SKIP() << "orvplay, orvpack or the photograph missing";
  // "command -v" checks that both tools are on the PATH; without them the test is skipped, not
  // failed.
  if (Shell("command -v djpeg >/dev/null && command -v convert >/dev/null") != 0)
    GTEST_SKIP() << "djpeg or convert missing";
  fs::create_directories(m_dir / "show");
  fs::copy_file(photo, m_dir / "show" / "photo.jpg");
  Write("show/Project.orv",
        "[main]\nopt_slidescount=1\nopt_synchpos1=5000\nopt_scr_width=360\nopt_scr_height=240\n"
        "[slide1]\nobject p: Image\n  ImageName=photo.jpg\nend\n");
  const std::string package = (m_dir / "show.dat").string();
  // Packs the folder with the photograph and project into show.dat; paths are single-quoted for
  // the shell.
  ASSERT_EQ(Shell("'" + orvpack.string() + "' pack '" + (m_dir / "show").string() + "' -o '" +
                  package + "' >/dev/null 2>&1"),
            0);
  const std::string env = "ORV_NO_MESSAGEBOX=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  // The dummy SDL drivers and no message boxes let the player run headless; "-render" with "-at
  // 1000" writes frame-1000.png into out.
  ASSERT_EQ(Shell(env + "'" + player.string() + "' -exename '" + package + "' -render '" +
                  (m_dir / "out").string() + "' -at 1000"),
            0);
  // The reference is the JPEG decoded by djpeg and resized by convert to exactly 360x240 ('!'
  // ignores the aspect ratio), matching the show's screen size; the frame PNG is converted to PPM
  // for a byte-wise comparison.
  ASSERT_EQ(Shell("djpeg '" + photo.string() + "' | convert ppm:- -resize '360x240!' '" +
                  (m_dir / "ref.ppm").string() + "' && convert '" +
                  (m_dir / "out" / "frame-1000.png").string() + "' '" +
                  (m_dir / "frame.ppm").string() + "'"),
            0);
  int rw = 0, rh = 0, fw = 0, fh = 0;
  const auto reference = ReadPpm(m_dir / "ref.ppm", rw, rh);
  const auto frame = ReadPpm(m_dir / "frame.ppm", fw, fh);
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(fw, rw);
  ASSERT_EQ(fh, rh);
  ASSERT_EQ(frame.size(), reference.size());
  double squared = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    const double d = double(frame[i]) - double(reference[i]);
    squared += d * d;
  }
  const double mse = squared / double(frame.size());
  // PSNR is 10·log10(255²/MSE): an MSE of 100 gives about 28.1 dB and passes, while 25 dB matches
  // an MSE of about 206; identical images would divide by zero, so they get 99.
  const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GT(psnr, 25.0);
}

}  // namespace
}  // namespace orv
