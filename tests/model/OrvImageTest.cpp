/*
 * Checks the image object: animation frame timing and sheet cells, the bordered picture name, key
 * reading, picture sizes, draw parameters, the main-image flag, picture level choice and mouse
 * looks. AnimationFrameAt, AnimationFrameRect and BorderedPictureName are called directly on
 * structs built by Animation or by hand. The other tests read a one-slide show through TReadImage
 * or TSlideShow, register pictures by name with AddPicture, then call EnsurePicture or evaluate
 * and draw so the image looks its picture up.
 */
#include "model/OrvImage.h"

#include <gtest/gtest.h>

#include <string>

#include "model/ImageWrapper.h"
#include "model/ObjectFactory.h"
#include "model/SlideTestUtil.h"
#include "render/RecordingDrawer.h"

namespace orv {
namespace {

using test::SolidPicture;
using test::TRecordingDrawer;
using test::TSlideShow;

// Values are stored as given, without the limits key reading applies, so cases can pass counts
// larger than the sheet; RepeatCount 0 is the endless case below.
TImageAnimationParams Animation(int32_t columns, int32_t rows, int32_t count,
                                std::vector<int32_t> intervals, int32_t repeat = 0) {
  TImageAnimationParams params;
  params.Columns = columns;
  params.Rows = rows;
  params.Count = count;
  params.Intervals = std::move(intervals);
  params.RepeatCount = repeat;
  return params;
}

TEST(OrvImageAnimation, FrameAtTimeTable) {
  struct TCase {
    const char* Name;
    TImageAnimationParams Params;
    double Time;
    int32_t Frame;
  };
  // The last interval serves every later frame: frame 0 lasts 200 and frames 1 to 3 last 50 each,
  // so frames end at 200, 250, 300 and 350, each end inclusive, and one cycle is 350 long.
  const TImageAnimationParams fourFrames = Animation(4, 1, 4, {200, 50});
  // Two plays of a 300-long cycle: 450 is 150 into the second cycle, frame 1, and after it frame 2
  // is held, as at 5000.
  const TImageAnimationParams threeTwice = Animation(3, 1, 3, {100}, 2);
  const TImageAnimationParams threeEndless = Animation(3, 1, 3, {100});
  // With zero intervals an endless animation stays on frame 0 and a repeated one shows its last
  // frame; a count of 9 on a 2-cell sheet cycles over 2 frames; in the last case columns times
  // rows exceeds the int32 range, yet 1e9+5 at 10 per frame lands on frame 100000000.
  const TCase cases[] = {
      {"no intervals", Animation(4, 1, 4, {}), 250, 0},
      {"200,50: frame 0 to 200", fourFrames, 200, 0},
      {"200,50: frame 1 after 200", fourFrames, 200.5, 1},
      {"200,50: frame 1 up to 250", fourFrames, 250, 1},
      {"200,50: frame 2", fourFrames, 251, 2},
      {"200,50: frame 3", fourFrames, 350, 3},
      {"200,50: next cycle", fourFrames, 351, 0},
      {"negative time", fourFrames, -40, 0},
      {"inclusive bound at 300", threeEndless, 300, 2},
      {"endless: second cycle", threeEndless, 301, 0},
      {"endless: far later", threeEndless, 300 * 1e6 + 150, 1},
      {"twice: second cycle", threeTwice, 450, 1},
      {"twice: last frame of the second cycle", threeTwice, 550, 2},
      {"twice: stays on the last frame", threeTwice, 5000, 2},
      {"zero intervals, endless", Animation(3, 1, 3, {0}), 70, 0},
      {"zero intervals, repeated", Animation(3, 1, 3, {0}, 4), 70, 2},
      {"zero intervals at time 0", Animation(3, 1, 3, {0}, 4), 0, 0},
      {"count above the sheet", Animation(2, 1, 9, {100}), 150, 1},
      {"count above the sheet, next cycle", Animation(2, 1, 9, {100}), 250, 0},
      {"huge count, long tail", Animation(50000, 50000, 2000000000, {10}), 1e9 + 5, 100000000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(AnimationFrameAt(c.Params, c.Time), c.Frame);
  }
}

TEST(OrvImageAnimation, FrameRectanglesOfASheet) {
  // 300 by 200 in 3 columns and 2 rows gives 100 by 100 cells counted along each row, so frame 4
  // is column 1 of row 1, (100,100)-(200,200); at 301 by 203 the cells truncate to 100 by 101,
  // giving (100,101)-(200,202).
  const TImageAnimationParams sheet = Animation(3, 2, 6, {100});
  struct TCase {
    int32_t Frame;
    TRect Rect;
  };
  for (const TCase& c : {TCase{0, {0, 0, 100, 100}}, TCase{2, {200, 0, 300, 100}},
                         TCase{4, {100, 100, 200, 200}}, TCase{5, {200, 100, 300, 200}}}) {
    SCOPED_TRACE(c.Frame);
    EXPECT_EQ(AnimationFrameRect(sheet, c.Frame, 300, 200), c.Rect);
  }
  // Sizes that do not divide: whole frame cells only.
  EXPECT_EQ(AnimationFrameRect(sheet, 4, 301, 203), (TRect{100, 101, 200, 202}));
}

TEST(OrvImage, BorderedPictureName) {
  TBorderParams params;
  EXPECT_EQ(BorderedPictureName(params, u"a.jpg"),
            u"PictureWithBorder: 3.4:255:255:255:255:0:0:0:0:0:a.jpg");
  // The name lists width, the colour's bytes as blue, green, red, alpha, the four crop values, the
  // enabled flag as 0 or 1 and the file name as given, so 0x80102030 prints as 48:32:16:128.
  params.BorderEnabled = true;
  params.BorderWidth = 12.5f;
  params.BorderColor = 0x80102030;  // alpha 128, red 16, green 32, blue 48
  params.Crop = {0.25f, 1, 10.125f, -2};
  EXPECT_EQ(BorderedPictureName(params, u"dir\\b c.png"),
            u"PictureWithBorder: 12.5:48:32:16:128:0.25:1:10.125:-2:1:dir\\b c.png");
}

// The image of the slide's first object, read from `keys`.
struct TReadImage {
  TSlideShow Show;
  std::unique_ptr<TOrvSlide> Slide;
  TOrvImage* Image = nullptr;

  explicit TReadImage(const std::string& keys, const char* className = "Image") {
    Slide = Show.Slide("[main]\nopt_slidescount=1\nopt_synchpos1=10000\n[s]\nobject i: " +
                           std::string(className) + "\n" + keys + "end\n",
                       u"s");
    // Image stays null when reading fails, the slide is empty or its first object is not a
    // TOrvImage.
    if (Slide && Slide->ChildCount() > 0) Image = dynamic_cast<TOrvImage*>(&Slide->Child(0));
  }
};

TEST(OrvImage, AnimationKeys) {
  struct TCase {
    const char* Keys;
    int32_t Columns, Rows, Count;
    std::vector<int32_t> Intervals;
  };
  // A bad or missing AnimInterval gives {100}, intervals beyond the count are dropped, a missing
  // AnimRows is 1, columns 0 and rows -3 become 1 and cap the count at 1, a count of 99 on 3 by 2
  // becomes 6, and the huge values stay unchanged.
  const TCase cases[] = {
      {"AnimColumns=4\nAnimCount=4\nAnimInterval=200,50\n", 4, 1, 4, {200, 50}},
      {"AnimColumns=4\nAnimCount=4\nAnimInterval=200,x\n", 4, 1, 4, {100}},
      {"AnimColumns=4\nAnimCount=4\n", 4, 1, 4, {100}},
      {"AnimColumns=2\nAnimRows=2\nAnimCount=2\nAnimInterval=1,2,3,4,5\n", 2, 2, 2, {1, 2}},
      {"AnimColumns=0\nAnimRows=-3\nAnimCount=5\n", 1, 1, 1, {100}},
      {"AnimColumns=2000000000\nAnimRows=2000000000\nAnimCount=2147483647\nAnimInterval=7\n",
       2000000000,
       2000000000,
       2147483647,
       {7}},
      {"AnimColumns=3\nAnimRows=2\nAnimCount=99\n", 3, 2, 6, {100}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TReadImage read(c.Keys);
    ASSERT_NE(read.Image, nullptr);
    const TImageAnimationParams& params = read.Image->AnimationParams();
    EXPECT_EQ(params.Columns, c.Columns);
    EXPECT_EQ(params.Rows, c.Rows);
    EXPECT_EQ(params.Count, c.Count);
    EXPECT_EQ(params.Intervals, c.Intervals);
  }
}

TEST(OrvImage, SheetSizeAndSingleFrameDefault) {
  {
    // With a frame count the image reports one cell: 300/3 by 200/2 gives 100 by 100.
    TReadImage read("ImageName=sheet.png\nAnimColumns=3\nAnimRows=2\nAnimCount=6\n");
    read.Show.AddPicture(u"sheet.png", SolidPicture(300, 200, 0xFF102030));
    read.Image->EnsurePicture();
    EXPECT_EQ(read.Image->Width(), 100);
    EXPECT_EQ(read.Image->Height(), 100);
  }
  {
    // Without a frame count the picture's own description is taken: a single frame.
    TReadImage read("ImageName=sheet.png\nAnimColumns=3\nAnimRows=2\n");
    read.Show.AddPicture(u"sheet.png", SolidPicture(300, 200, 0xFF102030));
    read.Image->EnsurePicture();
    EXPECT_EQ(read.Image->Width(), 300);
    EXPECT_EQ(read.Image->AnimationParams(), TImageAnimationParams{});
  }
}

TEST(OrvImage, CropLoadsTheBorderedName) {
  TReadImage read("ImageName=a.png\nEnableCrop=1\nCropRect=1,2,3,4\n");
  // The crop rectangle goes into the name with border flag 0 and the other fields at their
  // defaults, so the picture is registered under the exact name the image asks for.
  const TWideString name = u"PictureWithBorder: 3.4:255:255:255:255:1:2:3:4:0:a.png";
  auto bordered = SolidPicture(30, 20, 0xFFFFFFFF);
  // The provider attaches the picture without border to the bordered one.
  bordered->Store().Attachments().Add(
      std::make_unique<TImageWrapper>(SolidPicture(24, 14, 0xFF000000)));
  read.Show.AddPicture(name, bordered);
  read.Image->EnsurePicture();
  ASSERT_NE(read.Image->Picture(), nullptr);
  // Width comes from the bordered picture, while the source sizes come from the 24 by 14 picture
  // attached to it.
  EXPECT_EQ(read.Image->Width(), 30);
  EXPECT_EQ(read.Image->SourceWidth(), 24);
  EXPECT_EQ(read.Image->SourceHeight(), 14);
  // Changing the name drops the picture.
  read.Image->SetImageName(u"b.png");
  EXPECT_EQ(read.Image->Picture(), nullptr);
}

TEST(OrvImage, DrawParametersAndMissingPicture) {
  TReadImage read(
      "ImageName=p.png\nAntialiased=0\nSimpleBlure=1\nMipLevels=1\nFiltering=nearest\n"
      "FitMode=None\nobject k: KeyPoint\n  Opacity=60\nend\n");
  read.Show.AddPicture(u"p.png", SolidPicture(20, 10, 0xFFFFFFFF));
  TRecordingDrawer drawer;
  read.Slide->EvaluateAndTransform(true, 100);
  drawer.DrawItem(*read.Slide);
  std::vector<std::string> images;
  for (const std::string& call : drawer.Calls) {
    if (call.starts_with("DrawImage")) images.push_back(call);
  }
  ASSERT_EQ(images.size(), 1u);
  // Antialiased=0 gives smooth=0, SimpleBlure=1 blur=1, MipLevels=1 mip=1 and Filtering=nearest
  // filter=0, with opacity 60 from the key point; the anchor (10,5) is the middle of the 20 by 10
  // picture.
  EXPECT_EQ(images[0],
            "DrawImage at (100,50,0) x=(1,0,0) y=(0,1,0) anchor=(10,5) opacity=60 level=0 "
            "filter=0 src=(0,0,0,0) smooth=0 blur=1 tint=0:00FFFFFF mip=1 frames=1x1");

  // A name nothing answers: no picture, nothing drawn.
  TReadImage missing("ImageName=none.png\nFitMode=None\n");
  TRecordingDrawer other;
  missing.Slide->EvaluateAndTransform(true, 100);
  other.DrawItem(*missing.Slide);
  for (const std::string& call : other.Calls) EXPECT_FALSE(call.starts_with("DrawImage"));
}

TEST(OrvImage, OneMainImagePerSlide) {
  TSlideShow show;
  auto slide = show.Slide(
      "[main]\n[s]\nobject a: MainImage\nend\nobject b: Image\nend\nobject c: MainImage\nend\n",
      u"s");
  ASSERT_NE(slide, nullptr);
  ASSERT_EQ(slide->ChildCount(), 3u);
  // Of the two MainImage objects only the last one read keeps the flag, and the plain Image never
  // has it.
  EXPECT_FALSE(static_cast<TOrvImage&>(slide->Child(0)).MainImage());
  EXPECT_FALSE(static_cast<TOrvImage&>(slide->Child(1)).MainImage());
  EXPECT_TRUE(static_cast<TOrvImage&>(slide->Child(2)).MainImage());
}

TEST(OrvImage, PictureLevelCoversTheLargestOnScreenSize) {
  struct TCase {
    const char* Scale;
    int32_t Level;
  };
  // A 400 x 200 picture: the level must stay above 1.3333 times the largest drawn size.
  const TCase cases[] = {{"100", 0}, {"60", 0}, {"25", 1}, {"10", 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Scale);
    TReadImage read(std::string("ImageName=big.png\nFitMode=None\nobject k: KeyPoint\n  ScaleX=") +
                    c.Scale + "\n  ScaleY=" + c.Scale + "\nend\n");
    read.Show.AddPicture(u"big.png", SolidPicture(400, 200, 0xFF808080));
    read.Slide->EvaluateAndTransform(true, 100);
    EXPECT_EQ(read.Image->PictureLevel(), c.Level);
    EXPECT_EQ(read.Image->PictureParams().Level, c.Level);
  }
}

// A picture kind with mouse looks, as buttons have, recording the looks it is given.
class TLookProbe : public TOrvImage {
 public:
  using TOrvImage::TOrvImage;
  TOrvObjectKind Kind() const override { return TOrvObjectKind::Button; }
  // Each look is appended as its digit, so the looks set during one event read as one string such
  // as "01".
  void SetMouseLook(int look) override { looks += std::to_string(look); }
  std::string looks;
};

TEST(OrvSlideMouse, LooksOfObjectsWithActions) {
  // Made first: it chains the picture kinds in before the probe factory replaces them.
  TSlideShow show;
  // The returned factory is the chain TSlideShow built; the new one answers only "lookprobe" and
  // returns null for every other name without passing it on.
  TOrvObjectFactory previous =
      InstallObjectFactory([](std::u16string_view lowerClass, TOrvObject& parent,
                              const TWideString& guid) -> TOrvObject* {
        if (lowerClass != u"lookprobe") return nullptr;
        return &TOrvObject::Create<TLookProbe>(parent, guid);
      });
  show.AddPicture(u"p.png", SolidPicture(20, 10, 0xFFFFFFFF));
  auto slide = show.Slide(
      "[main]\nopt_slidescount=1\nopt_synchpos1=10000\n[s]\n"
      "object a: LookProbe\n  ImageName=p.png\n  FitMode=None\n  Action=exit\nend\n"
      "object b: LookProbe\n  ImageName=p.png\n  FitMode=None\n  PosMode=Absolute\n"
      "  object k: KeyPoint\n    Position=50,0\n  end\nend\n",
      u"s");
  InstallObjectFactory(std::move(previous));
  ASSERT_NE(slide, nullptr);
  slide->EvaluateAndTransform(true, 100);
  auto& a = static_cast<TLookProbe&>(slide->Child(0));
  auto& b = static_cast<TLookProbe&>(slide->Child(1));
  struct TStep {
    int Shift, Button, Kind;
    const char* Looks;  // the looks "a" got: the reset first, then its own
    const char16_t* Action;
  };
  // Each event first resets the look to 0. A move adds look 1, or 2 with shift 8; button 2 adds
  // nothing; a button 1 press adds 2, and a button 1 release adds 1 and yields "exit" only with
  // shift 8.
  const TStep steps[] = {
      {0, 0, smMove, "01", u""},    {8, 0, smMove, "02", u""},  {0, 2, smPress, "0", u""},
      {0, 2, smRelease, "0", u""},  {0, 1, smPress, "02", u""}, {8, 1, smRelease, "01", u"exit"},
      {0, 1, smRelease, "01", u""},
  };
  for (const TStep& step : steps) {
    a.looks.clear();
    const TSlideMouseResult result =
        slide->MouseEvent(step.Shift, 100, 50, step.Button, step.Kind, true);
    EXPECT_EQ(result.Hit, &a);
    EXPECT_EQ(a.looks, step.Looks);
    EXPECT_EQ(result.Action, step.Action);
  }
  // An object of that kind without action has no looks of its own but still takes clicks.
  b.looks.clear();
  slide->MouseEvent(0, 150, 50, 0, smMove, true);
  EXPECT_EQ(b.looks, "0");
}

}  // namespace
}  // namespace orv
