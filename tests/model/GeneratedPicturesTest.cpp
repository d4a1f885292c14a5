#include "model/GeneratedPictures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/BitmapStore.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"
#include "model/SlideTestUtil.h"

namespace orv {
namespace {

using test::MakePicture;
using test::TSlideShow;

// The "A8R8G8B8" pixel of a converted mask as 0xAARRGGBB.
uint32_t MaskPixel(TPictureStore& store, int32_t x, int32_t y) {
  auto& bitmap = dynamic_cast<TBitmapStore&>(store).GetMipLevel(0, &FormatA8R8G8B8(),
                                                                &TSysBitmap::StaticClass());
  uint32_t pixel = 0;
  std::memcpy(&pixel, static_cast<TSysBitmap&>(bitmap).ScanLine(y) + 4 * x, 4);
  return pixel;
}

TEST(MaskPicture, BrightnessBecomesOpacity) {
  struct TCase {
    const char* Name;
    uint32_t Pixels[2];
    uint32_t Expected[2];
  };
  const TCase cases[] = {
      // Grey within 2 per channel pair: white with the largest channel as alpha, at least 1.
      {"grey", {0x808080, 0x00000000}, {0x80FFFFFF, 0x01FFFFFF}},
      {"nearly grey", {0x656364, 0x020202}, {0x65FFFFFF, 0x02FFFFFF}},
      // Coloured: channels scaled up to full brightness.
      {"coloured", {0xC86432, 0x000000}, {0xC8FF7F3F, 0x01000000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto picture = MakePicture(2, 1, false, [&](int32_t x, int32_t) { return c.Pixels[x]; });
    TRef<TPictureStore> mask = MakeMaskPicture(*picture);
    ASSERT_TRUE(mask);
    EXPECT_NE(mask.Get(), static_cast<TPictureStore*>(picture->StoreRef().Get()));
    for (int x = 0; x < 2; ++x) EXPECT_EQ(MaskPixel(*mask, x, 0), c.Expected[x]) << x;
  }
}

TEST(MaskPicture, PicturesWithAlpha) {
  // All opaque: converted like a picture without alpha.
  auto opaque = MakePicture(2, 1, true,
                            [](int32_t x, int32_t) { return x == 0 ? 0xFFC86432u : 0xFF000000u; });
  TRef<TPictureStore> mask = MakeMaskPicture(*opaque);
  ASSERT_TRUE(mask);
  EXPECT_EQ(MaskPixel(*mask, 0, 0), 0xC8FF7F3Fu);
  EXPECT_EQ(MaskPixel(*mask, 1, 0), 0x01000000u);
  // Mixed alpha: the picture's own alpha is the mask.
  for (const uint32_t second : {0x80FFFFFFu, 0x00FFFFFFu}) {
    auto mixed = MakePicture(
        2, 1, true, [second](int32_t x, int32_t) { return x == 0 ? 0xFF112233u : second; });
    TRef<TPictureStore> same = MakeMaskPicture(*mixed);
    EXPECT_EQ(same.Get(), static_cast<TPictureStore*>(mixed->StoreRef().Get()));
  }
}

TEST(MaskPicture, SixteenBitPicturesAreReadAsRgb) {
  InitGraphics();
  auto bitmap = std::make_unique<TDirectBitmap>(2, &FormatR5G6B5(), 1);
  bitmap->Row<uint16_t>(0)[0] = 0xF800;  // red
  bitmap->Row<uint16_t>(0)[1] = 0x0000;
  auto picture = CreateImageFromBitmap(std::unique_ptr<TBitmap>(std::move(bitmap)), u"p");
  TRef<TPictureStore> mask = MakeMaskPicture(*picture);
  ASSERT_TRUE(mask);
  // Red at full brightness, its level (as the converter widens 5 bits) as alpha; black is not grey
  // in a coloured picture.
  EXPECT_EQ(MaskPixel(*mask, 0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_GE(MaskPixel(*mask, 0, 0) >> 24, 0xF8u);
  EXPECT_EQ(MaskPixel(*mask, 1, 0), 0x01000000u);
}

TEST(GeneratedPictures, PrefixesSelectTheGenerator) {
  TSlideShow show;
  show.AddPicture(u"m.png", MakePicture(1, 1, false, [](int32_t, int32_t) { return 0x404040u; }));
  TOrvSlideHost& host = show.Host();
  EXPECT_TRUE(ProvideGeneratedPicture(host, u"Mask: m.png"));
  // Through the accessor, as objects open it.
  auto opened = host.OpenPicture(u"Mask: m.png");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(MaskPixel(opened->Store(), 0, 0), 0x40FFFFFFu);
  // Kinds whose generators are not built in, unknown prefixes and missing pictures give none.
  const char16_t* const none[] = {
      u"Mask: missing.png", u"Button: x",
      u"Shadow: 1",         u"Text: a",
      u"PresetedMask: 3",   u"PictureWithBorder: 3.4:255:255:255:255:0:0:0:0:1:m.png",
      u"mask: m.png",       u"m.png"};
  for (size_t i = 0; i < std::size(none); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(ProvideGeneratedPicture(host, none[i]));
  }
}

}  // namespace
}  // namespace orv
