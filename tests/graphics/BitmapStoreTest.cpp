#include "graphics/BitmapStore.h"

#include <gtest/gtest.h>

#include <functional>

#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/Image.h"
#include "graphics/ImageLoaders.h"
#include "graphics/JpegImage.h"
#include "graphics/PictureTestUtil.h"
#include "graphics/PixelRegistry.h"
#include "graphics/StoreTestUtil.h"
#include "graphics/SysBitmap.h"
#include "graphics/SysBitmapUtils.h"
#include "package/LoadHook.h"

namespace orv {
namespace {

using test::BitmapBytes;
using test::StreamOf;

class BitmapStore : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
};

TEST(ChooseMipLevel, Table) {
  struct {
    int32_t w, h, tw, th, want;
  } cases[] = {
      {1000, 600, 250, 150, 1},  // 500 x 300 is the smallest level above the target
      {1000, 600, 1000, 600, 0},   {1000, 600, 2000, 2000, 0},
      {1000, 600, 999, 599, 0},    {1000, 600, 499, 299, 1},
      {1000, 600, 1, 1, 9},                          // 2 x 2 is the last above 1 x 1
      {1000, 600, 1, 1000, 0},     {7, 7, 3, 3, 1},  // 7 -> 4 -> 2
      {6000, 4000, 1920, 1080, 1}, {6000, 4000, 1500, 1000, 1},
      {6000, 4000, 3000, 1999, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " for " + std::to_string(c.tw) +
                 "x" + std::to_string(c.th));
    EXPECT_EQ(ChooseMipLevel(c.w, c.h, c.tw, c.th), c.want);
  }
  EXPECT_THROW(ChooseMipLevel(10, 10, 0, 5), EAbort);
}

TEST(LevelSize, HalvesUpwards) {
  struct {
    int32_t w, h, level, wantW, wantH;
  } cases[] = {{7, 7, 1, 4, 4}, {1000, 600, 5, 32, 19}, {1, 1, 3, 1, 1}, {1800, 1200, 3, 225, 150}};
  for (const auto& c : cases) {
    const TSize size = TSysBitmapStore::LevelSize({c.w, c.h}, c.level);
    EXPECT_EQ(size.Width, c.wantW);
    EXPECT_EQ(size.Height, c.wantH);
  }
}

std::unique_ptr<TDirectBitmap> Gradient(int32_t width, int32_t height,
                                        const TCommonPixelFormat& format) {
  auto bitmap = std::make_unique<TDirectBitmap>(width, &format, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int32_t i = 0; i < width * format.BytesPerPixel(); ++i) {
      row[i] = uint8_t(y * 40 + i * 7 + 1);
    }
  }
  return bitmap;
}

// A level asked twice in one format and class is one object; another format is a converted
// bitmap cached beside the first.
TEST_F(BitmapStore, CachedPerLevelFormatAndClass) {
  std::unique_ptr<TImage> image = CreateImageFromBitmap(Gradient(5, 3, FormatR8G8B8()), u"g");
  TBitmap& first = image->GetMipLevel(0, &FormatR8G8B8());
  EXPECT_EQ(&image->GetMipLevel(0, &FormatR8G8B8()), &first);
  EXPECT_EQ(&image->GetMipLevel(0), &first);
  TBitmap& alpha = image->GetMipLevel(0, &FormatA8R8G8B8());
  EXPECT_NE(&alpha, &first);
  EXPECT_EQ(&alpha.Format(), &FormatA8R8G8B8());
  EXPECT_EQ(&image->GetMipLevel(0, &FormatA8R8G8B8()), &alpha);
  EXPECT_EQ(image->Store().CachedCount(0), 2);

  // The row-pointer wrapper over an owned-row bitmap answers a request for owned rows with the
  // bitmap it wraps.
  TBitmap& direct = image->GetMipLevel(0, nullptr, &TDirectBitmap::StaticClass());
  EXPECT_NE(dynamic_cast<TDirectBitmap*>(&direct), nullptr);
  EXPECT_EQ(BitmapBytes(direct), BitmapBytes(first));
  EXPECT_EQ(image->Store().CachedCount(0), 2);

  // A copy of the picture shares its store and therefore its bitmaps.
  std::unique_ptr<TImage> copy = image->CreateCopy();
  EXPECT_EQ(&copy->GetMipLevel(0, &FormatA8R8G8B8()), &alpha);
}

// Levels without a native bitmap are the halving of the level before, sizes rounding up.
TEST_F(BitmapStore, GeneratedLevelsHalveThePreviousLevel) {
  std::unique_ptr<TImage> image = CreateImageFromBitmap(Gradient(7, 5, FormatA8R8G8B8()), u"g");
  auto& level0 =
      static_cast<TSysBitmap&>(image->GetMipLevel(0, nullptr, &TSysBitmap::StaticClass()));
  TBitmap& level1 = image->GetMipLevel(1);
  TBitmap& level2 = image->GetMipLevel(2);
  EXPECT_EQ(level1.Width(), 4);
  EXPECT_EQ(level1.Height(), 3);
  EXPECT_EQ(level2.Width(), 2);
  EXPECT_EQ(level2.Height(), 2);
  EXPECT_EQ(&level2.Format(), &FormatA8R8G8B8());
  std::unique_ptr<TSysBitmap> want1 = CreateSysBitmap(4, 3, FormatA8R8G8B8());
  HalveBitmap32(level0, *want1);
  std::unique_ptr<TSysBitmap> want2 = CreateSysBitmap(2, 2, FormatA8R8G8B8());
  HalveBitmap32(*want1, *want2);
  EXPECT_EQ(BitmapBytes(level1), BitmapBytes(*want1));
  EXPECT_EQ(BitmapBytes(level2), BitmapBytes(*want2));
}

std::unique_ptr<TImage> JpegImageOf(const std::string& path, const TOrientationHook& hook = {}) {
  auto stream = StreamOf(test::ReadFileBytes(path));
  TRef<TBitmapStore> store = LoadImageStore(*stream, u"photo.jpg", hook);
  if (!store) return nullptr;
  return std::make_unique<TImage>(std::move(store));
}

// JPEG levels 0-3 are the library's scaled decodes; level 5 halves level 4, which halves level 3.
TEST_F(BitmapStore, JpegLevels) {
  std::unique_ptr<TImage> image = JpegImageOf(test::DataPath("photo_progressive.jpg"));
  ASSERT_NE(image, nullptr);
  EXPECT_NE(dynamic_cast<TJpegBitmapStore*>(&image->Store()), nullptr);
  EXPECT_EQ(&image->Params().Format->Name(), &FormatB8G8R8().Name());
  auto data = TJPEGData::Create(test::ReadFileBytes(test::DataPath("photo_progressive.jpg")));
  TJpegImage jpeg(data);
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    TBitmap& bitmap = image->GetMipLevel(level);
    EXPECT_EQ(&bitmap.Format(), &FormatR8G8B8());
    EXPECT_EQ(BitmapBytes(bitmap), BitmapBytes(*jpeg.DecodeLevel(level, nullptr)));
  }
  auto& level3 =
      static_cast<TSysBitmap&>(image->GetMipLevel(3, nullptr, &TSysBitmap::StaticClass()));
  EXPECT_EQ(level3.Width(), 55);
  std::unique_ptr<TSysBitmap> level4 = CreateSysBitmap(28, 19, FormatR8G8B8());
  HalveBitmap24(level3, *level4);
  std::unique_ptr<TSysBitmap> level5 = CreateSysBitmap(14, 10, FormatR8G8B8());
  HalveBitmap24(*level4, *level5);
  EXPECT_EQ(BitmapBytes(image->GetMipLevel(5)), BitmapBytes(*level5));
}

TOrientationHook HookFor(TPictureTurn turn) {
  return [turn](std::u16string_view, int32_t& width, int32_t& height) {
    if (turn == TPictureTurn::QuarterTurn6 || turn == TPictureTurn::QuarterTurn8) {
      std::swap(width, height);
    }
    return turn;
  };
}

// The turns move pixels as stated: clockwise (x, y) -> (h - 1 - y, x), anticlockwise
// (x, y) -> (y, w - 1 - x); a half turn reverses rows and columns. Generated levels are halved
// from the turned level, so every level is upright.
TEST_F(BitmapStore, TurnsMovePixelsAndEveryLevelIsTurned) {
  // A 3 x 2 picture whose pixels carry their own coordinates.
  auto source = std::make_unique<TDirectBitmap>(3, &FormatR8G8B8(), 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      uint8_t* p = source->ScanLine(y) + 3 * x;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 9;
    }
  }
  const std::vector<uint8_t> original = BitmapBytes(*source);
  struct {
    const char* name;
    TPictureTurn turn;
    int32_t width, height;
    // Source coordinates of each destination pixel, rows top first.
    std::vector<std::pair<int, int>> from;
  } cases[] = {
      {"half", TPictureTurn::HalfTurn, 3, 2, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {"clockwise",
       TPictureTurn::QuarterTurn6,
       2,
       3,
       {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
      {"anticlockwise",
       TPictureTurn::QuarterTurn8,
       2,
       3,
       {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto copy = std::make_unique<TDirectBitmap>(3, &FormatR8G8B8(), 2);
    copy->Assign(*source);
    TImageParams params{u"p", 3, 2, &FormatR8G8B8()};
    auto store =
        MakeRef<TWrapperBitmapStore>(params, new TSysDirectWrapper(copy.release(), true), true);
    store->ApplyOrientation(HookFor(c.turn));
    EXPECT_EQ(store->Params().Width, c.width);
    EXPECT_EQ(store->Params().Height, c.height);
    TBitmap& level0 = store->GetMipLevel(0);
    ASSERT_EQ(level0.Width(), c.width);
    ASSERT_EQ(level0.Height(), c.height);
    std::vector<uint8_t> want;
    for (auto [x, y] : c.from) want.insert(want.end(), {uint8_t(x), uint8_t(y), 9});
    EXPECT_EQ(BitmapBytes(level0), want);
    TBitmap& level1 = store->GetMipLevel(1);
    EXPECT_EQ(level1.Width(), (c.width + 1) / 2);
    EXPECT_EQ(level1.Height(), (c.height + 1) / 2);
  }
  // The unturned picture was not changed by the half turn of a borrowed bitmap.
  EXPECT_EQ(BitmapBytes(*source), original);
}

// The photographs stored with orientations 1, 3, 6 and 8 come out upright and alike once their
// code is in the rotation map; without an entry each comes out as stored.
TEST_F(BitmapStore, PhotographsTurnedByRotationMap) {
  std::unique_ptr<TImage> upright = JpegImageOf(test::PhotoPath("Landscape_1.jpg"));
  ASSERT_NE(upright, nullptr);
  const std::vector<uint8_t> reference = BitmapBytes(upright->GetMipLevel(2));
  struct {
    const char* file;
    TPictureTurn turn;
  } cases[] = {{"Landscape_1.jpg", TPictureTurn::None},
               {"Landscape_3.jpg", TPictureTurn::HalfTurn},
               {"Landscape_6.jpg", TPictureTurn::QuarterTurn6},
               {"Landscape_8.jpg", TPictureTurn::QuarterTurn8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TImage> turned = JpegImageOf(test::PhotoPath(c.file), HookFor(c.turn));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->Width(), 1800);
    EXPECT_EQ(turned->Height(), 1200);
    for (int level : {0, 2, 4}) {
      TBitmap& bitmap = turned->GetMipLevel(level);
      EXPECT_GT(bitmap.Width(), bitmap.Height()) << "level " << level;
    }
    // Within the noise of encoding the turned picture again; a wrong turn differs by far more.
    EXPECT_LT(test::MeanDifference(BitmapBytes(turned->GetMipLevel(2)), reference), 4.0);

    std::unique_ptr<TImage> asStored = JpegImageOf(test::PhotoPath(c.file));
    const bool portrait =
        c.turn == TPictureTurn::QuarterTurn6 || c.turn == TPictureTurn::QuarterTurn8;
    EXPECT_EQ(asStored->Width(), portrait ? 1200 : 1800);
    if (c.turn == TPictureTurn::HalfTurn) {
      EXPECT_GT(test::MeanDifference(BitmapBytes(asStored->GetMipLevel(2)), reference), 20.0);
    }
  }
}

// A JPEG whose header reads but whose later scan is damaged stands in with a grey bitmap of the
// announced size for every level; the failure is logged once and not decoded again.
TEST_F(BitmapStore, JpegFailingMidwayStandsIn) {
  std::vector<uint8_t> bytes = test::ReadFileBytes(test::DataPath("photo_progressive.jpg"));
  // Give the second scan of the progressive file an impossible spectral range.
  int scans = 0;
  for (size_t i = 0; i + 12 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA && ++scans == 2) {
      const size_t components = bytes[i + 4];
      bytes[i + 5 + 2 * components + 1] = 90;  // Se > 63
      break;
    }
  }
  ASSERT_EQ(scans, 2);
  test::TLogCapture log;
  auto stream = StreamOf(bytes);
  TRef<TBitmapStore> store = LoadImageStore(*stream, u"broken.jpg", {});
  ASSERT_TRUE(store);
  TBitmap& level0 = store->GetMipLevel(0);
  EXPECT_EQ(level0.Width(), 437);
  EXPECT_EQ(level0.Height(), 293);
  std::vector<uint8_t> row(3 * 437);
  level0.GetPixels(0, 100, 437, row, 0);
  EXPECT_EQ(row, std::vector<uint8_t>(3 * 437, 0x80));
  EXPECT_EQ(store->GetMipLevel(2).Width(), 110);
  EXPECT_EQ(store->GetMipLevel(5).Height(), 10);
  EXPECT_EQ(log.Lines.size(), 1u);
  EXPECT_TRUE(static_cast<TSysBitmapStore&>(*store).LoadFailed());
}

// Stands in for the system behind the load hook. While a show plays each call of the hook reads
// the clock; the clock moves 10 ms per read, so every call finds a yield due and sleeps.
class TCountingHookEnvironment : public TLoadHookEnvironment {
 public:
  int64_t NowMs() override {
    ++clockReads;
    return now += 10;
  }
  void SleepMs(int32_t) override { ++sleeps; }
  void SetHighPriority(bool) override {}
  int64_t now = 0;
  int clockReads = 0;
  int sleeps = 0;
};

class StoreLoadHook : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    SetLoadHookEnvironment(&environment);
  }
  void TearDown() override {
    SetLoadMode(TLoadMode::Idle);
    SetLoadHookEnvironment(nullptr);
  }
  TCountingHookEnvironment environment;
};

// Decoding, halving, turning and converting yield to the load hook once the accessor attached it
// and a show plays; a store without the hook, or with it while nothing plays, never reaches it.
// The bitmaps handed out keep the store's plain progress event, not the hooked one.
TEST_F(StoreLoadHook, StoreWorkCallsTheHookOnlyWhenAttached) {
  struct TWork {
    const char* name;
    std::function<TRef<TBitmapStore>()> makeStore;
    std::function<TBitmap&(TBitmapStore&)> work;
  };
  const auto jpegStore = [](const std::string& path) {
    return [path] {
      auto stream = StreamOf(test::ReadFileBytes(path));
      return LoadImageStore(*stream, u"photo.jpg", {});
    };
  };
  const auto gradientStore = [](TPostProcess turn) {
    return [turn] {
      std::unique_ptr<TImage> image =
          CreateImageFromBitmap(Gradient(40, 30, FormatR8G8B8()), u"gradient");
      TRef<TBitmapStore> store = image->StoreRef();
      static_cast<TSysBitmapStore&>(*store).SetPostProcess(turn);
      return store;
    };
  };
  const TWork works[] = {
      {"baseline JPEG whole", jpegStore(test::PhotoPath("Landscape_0.jpg")),
       [](TBitmapStore& s) -> TBitmap& { return s.GetMipLevel(0); }},
      {"progressive JPEG scaled", jpegStore(test::DataPath("photo_progressive.jpg")),
       [](TBitmapStore& s) -> TBitmap& { return s.GetMipLevel(2); }},
      {"halving", gradientStore(nullptr),
       [](TBitmapStore& s) -> TBitmap& { return s.GetMipLevel(2); }},
      {"quarter turn", gradientStore(&RotateLevelClockwise),
       [](TBitmapStore& s) -> TBitmap& { return s.GetMipLevel(0); }},
      {"conversion", gradientStore(nullptr),
       [](TBitmapStore& s) -> TBitmap& { return s.GetMipLevel(0, &FormatA8R8G8B8()); }},
  };
  struct {
    bool attached;
    TLoadMode mode;
    bool wantCalls;
  } states[] = {
      {true, TLoadMode::Playing, true},
      {false, TLoadMode::Playing, false},
      {true, TLoadMode::Idle, false},
  };
  for (const TWork& work : works) {
    for (const auto& state : states) {
      SCOPED_TRACE(std::string(work.name) + (state.attached ? ", attached" : ", detached") +
                   (state.mode == TLoadMode::Playing ? ", playing" : ", idle"));
      TRef<TBitmapStore> store = work.makeStore();
      ASSERT_TRUE(store);
      EXPECT_FALSE(store->LoadHookAttached());
      if (state.attached) store->AttachLoadHook();
      SetLoadMode(state.mode);
      environment.clockReads = 0;
      environment.sleeps = 0;
      TBitmap& bitmap = work.work(*store);
      if (state.wantCalls) {
        EXPECT_GT(environment.clockReads, 0);
        EXPECT_GT(environment.sleeps, 0);
      } else {
        EXPECT_EQ(environment.clockReads, 0);
      }
      environment.clockReads = 0;
      bitmap.DoProgress(0.5f);
      EXPECT_EQ(environment.clockReads, 0);
      SetLoadMode(TLoadMode::Idle);
    }
  }
}

// Attachments hold one object per class and give it back.
TEST_F(BitmapStore, Attachments) {
  struct TCacheA : TCommonObject {};
  struct TCacheB : TCommonObject {};
  std::unique_ptr<TImage> image = CreateImageFromBitmap(Gradient(2, 2, FormatR8G8B8()), u"g");
  TAttachments& attachments = image->Store().Attachments();
  EXPECT_EQ(attachments.Find<TCacheA>(), nullptr);
  auto a = std::make_unique<TCacheA>();
  TCacheA* raw = a.get();
  attachments.Add(std::move(a));
  attachments.Add(std::make_unique<TCacheB>());
  EXPECT_EQ(attachments.Find<TCacheA>(), raw);
  EXPECT_NE(attachments.Find<TCacheB>(), nullptr);
  std::unique_ptr<TCommonObject> removed = attachments.Remove(raw);
  EXPECT_EQ(removed.get(), raw);
  EXPECT_EQ(attachments.Find<TCacheA>(), nullptr);
  EXPECT_EQ(attachments.Count(), 1);
}

}  // namespace
}  // namespace orv
