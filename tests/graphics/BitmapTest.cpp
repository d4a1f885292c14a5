/*
 * Tests the bitmap classes: owned-row TDirectBitmap, row-pointer TSysBitmap wrappers, TDibBitmap
 * over a TFastDIB, crops and the factory chain that picks among them. Each test builds small
 * bitmaps with seeded random bytes and then checks raw row bytes, return counts or the abort text
 * that AbortMessage captures. Expected bytes are worked out independently, with one converter call
 * per pixel. The tests share no state.
 */
#include "graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsTestUtil.h"
#include "graphics/DirectBitmap.h"
#include "graphics/FastDIB.h"

namespace orv {
namespace {

using test::AbortMessage;
using test::FillRandom;

// FillRandom takes the row-pointer view, so the owned-row bitmap is filled through a wrapper
// created with false. Bytes written through the wrapper land in the bitmap's own rows, which is
// why the bitmap can be returned after the wrapper goes away.
std::unique_ptr<TDirectBitmap> MakeDirect(int32_t w, int32_t h, const TCommonPixelFormat& format,
                                          uint32_t seed) {
  auto bitmap = std::make_unique<TDirectBitmap>(w, &format, h);
  TSysDirectWrapper view(bitmap.get(), false);
  FillRandom(view, seed);
  return bitmap;
}

// TDirectBitmap.GetPixels clips the count to the row and reports argument faults with the class
// name and the fixed texts.
TEST(DirectBitmap, GetPixelsClipsAndAsserts) {
  auto bitmap = MakeDirect(4, 2, FormatR8G8B8(), 1);
  std::vector<uint8_t> buffer(30);
  // GetPixels returns bytes, not pixels: x = 3 in a 4-wide row leaves 1 pixel, and 1 R8G8B8 pixel
  // is 3 bytes. Those bytes start at byte 9 of row 1.
  EXPECT_EQ(bitmap->GetPixels(3, 1, 10, buffer, 0), 3);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 3),
            std::vector<uint8_t>(bitmap->ScanLine(1) + 9, bitmap->ScanLine(1) + 12));

  // Each call must abort with a message that contains the quoted text.
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  std::vector<uint8_t> small(5);
  std::vector<TFColor> pixels(4);
  // Faults covered: x = 4 equals the width; y is negative; the offset is negative; a 5-byte buffer
  // is too small for 2 pixels of 3 bytes; 4 pixels from x = 1 pass the end of the row; offset 3
  // plus 2 pixels passes the end of the 4-entry buffer; an empty 32-bit buffer.
  const Case cases[] = {
      {[&] { bitmap->GetPixels(4, 0, 1, buffer, 0); },
       "TDirectBitmap.GetPixels (X,Y) out of Bitmap.Size"},
      {[&] { bitmap->GetPixels(0, -1, 1, buffer, 0); },
       "TDirectBitmap.GetPixels (X,Y) out of Bitmap.Size"},
      {[&] { bitmap->GetPixels(0, 0, 1, buffer, -1); },
       "TDirectBitmap.GetPixels - Offset out of Bounds"},
      {[&] { bitmap->GetPixels(0, 0, 2, small, 0); },
       "TDirectBitmap.GetPixels - Not Enought Pixel Buffer Space"},
      {[&] { bitmap->GetPixels24(1, 0, 4, pixels, 0); },
       "TDirectBitmap.GetPixels24 out of Bitmap.Size"},
      {[&] { bitmap->GetPixels24(0, 0, 2, pixels, 3); },
       "TDirectBitmap.GetPixels24 - Out of Pixel Buffer Bounds"},
      {[&] { bitmap->GetPixels32(0, 0, 1, {}, 0); }, "Assertion failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_NE(AbortMessage(c.call).find("'" + c.message + "'"), std::string::npos)
        << AbortMessage(c.call);
  }
}

// TSysBitmap.GetPixels copies what fits in the row and the buffer and never asserts.
TEST(SysBitmap, GetPixelsCopiesWhatFits) {
  auto bitmap = test::MakeBitmap(5, 2, FormatA8R8G8B8());
  FillRandom(*bitmap, 2);
  std::vector<uint8_t> buffer(10);
  // With offset 1, 9 bytes remain, which is room for 2 whole 4-byte pixels, so 8 bytes are copied
  // even though 4 pixels remain in the row.
  EXPECT_EQ(bitmap->GetPixels(1, 0, 9, buffer, 1), 8);  // (10 - 1) div 4 pixels
  EXPECT_EQ(bitmap->GetPixels(4, 1, 9, buffer, 0), 4);
  // Offset 8 leaves 2 bytes, less than one pixel, so 0 is returned rather than an abort.
  EXPECT_EQ(bitmap->GetPixels(0, 0, 1, buffer, 8), 0);
  // x = 5 equals the width and y = 2 equals the height; both give 0 without asserting.
  EXPECT_EQ(bitmap->GetPixels(5, 0, 1, buffer, 0), 0);
  EXPECT_EQ(bitmap->GetPixels(0, 2, 1, buffer, 0), 0);
}

// A copy between any two bitmaps moves exactly the overlap of the rectangle with the destination
// and of the shifted rectangle with the source, converting the format; nothing else changes.
TEST(Bitmap, CopyRectClipsAgainstBothBitmaps) {
  struct Case {
    const char* name;
    TRect rect;
    TPoint from;
  };
  const Case cases[] = {
      {"inside", TRect::FromXYWH(1, 1, 3, 2), {2, 1}},
      {"negative destination", TRect::FromXYWH(-2, -1, 4, 3), {0, 0}},
      {"negative source", TRect::FromXYWH(1, 0, 5, 4), {-3, -2}},
      {"past both ends", TRect::FromXYWH(3, 2, 10, 10), {4, 3}},
      {"disjoint destination", TRect::FromXYWH(6, 0, 3, 3), {0, 0}},
      {"disjoint source", TRect::FromXYWH(0, 0, 3, 3), {7, 0}},
      {"empty", TRect::FromXYWH(1, 1, 0, 3), {0, 0}},
  };
  // The source is larger than the destination in both directions, so either bitmap can be the one
  // that clips.
  const int32_t dw = 6, dh = 4, sw = 7, sh = 5;
  const TCommonPixelFormat* formats[] = {&FormatA8R8G8B8(), &FormatR8G8B8(), &FormatR5G6B5()};
  for (const TCommonPixelFormat* srcFormat : formats) {
    for (const TCommonPixelFormat* dstFormat : formats) {
      // Both paths are run: the owned-row CopyRect with a wrapper source, and the wrapper CopyRect
      // with an owned-row source.
      for (bool directDestination : {false, true}) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.name) + " " + srcFormat->Name() + "->" + dstFormat->Name() +
                       (directDestination ? " direct" : " sys"));
          auto source = MakeDirect(sw, sh, *srcFormat, 3);
          auto dstDirect = MakeDirect(dw, dh, *dstFormat, 4);
          // dstView borrows dstDirect's rows, so it reads the result whichever path wrote it.
          TSysDirectWrapper dstView(dstDirect.get(), false);
          TSysDirectWrapper srcView(source.get(), false);
          std::vector<std::vector<uint8_t>> before;
          for (int32_t y = 0; y < dh; ++y) before.push_back(test::RowBytes(dstView, y));
          if (directDestination)
            dstDirect->CopyRect(c.rect, srcView, c.from);
          else
            dstView.CopyRect(c.rect, *source, c.from);

          // Every destination pixel starts from its old bytes. It is replaced only if it lies in
          // the rectangle and its source point lies inside the source; then exactly one pixel is
          // converted.
          const TPixelConverter& converter = GetConverter(*dstFormat, *srcFormat);
          const int32_t db = dstFormat->BytesPerPixel(), sb = srcFormat->BytesPerPixel();
          for (int32_t y = 0; y < dh; ++y) {
            for (int32_t x = 0; x < dw; ++x) {
              std::vector<uint8_t> expected(before[y].begin() + x * db,
                                            before[y].begin() + (x + 1) * db);
              // Example, "negative source": destination (1,0) maps to source (-3,-2) and stays
              // unchanged, while (4,2) maps to (0,0) and is copied.
              const int32_t sx = x - c.rect.Left + c.from.X, sy = y - c.rect.Top + c.from.Y;
              const bool inRect =
                  x >= c.rect.Left && x < c.rect.Right && y >= c.rect.Top && y < c.rect.Bottom;
              if (inRect && sx >= 0 && sx < sw && sy >= 0 && sy < sh)
                ConvertRow(converter, expected.data(), db, 0, srcView.ScanLine(sy), sx * sb, 1);
              const uint8_t* got = dstView.ScanLine(y) + x * db;
              ASSERT_EQ(std::vector<uint8_t>(got, got + db), expected) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// The row-pointer copy asks for progress before every row and with 1 at the end; a false answer
// stops it with the rows so far copied; a copy with no overlap reports nothing.
TEST(SysBitmap, CopyRectProgress) {
  auto source = test::MakeBitmap(3, 4, FormatR8G8B8());
  FillRandom(*source, 5);
  auto dst = test::MakeBitmap(3, 4, FormatA8R8G8B8());
  std::vector<float> calls;
  dst->SetOnProgress([&](float f) {
    calls.push_back(f);
    // The first two calls (0 and 0.25) answer true, so rows 0 and 1 are copied. The call at 0.5
    // answers false, so row 2 is skipped, yet the final 1.0 is still reported.
    return calls.size() < 3;  // stop before the third row
  });
  dst->CopyRect(TRect::FromXYWH(0, 0, 3, 4), *source, {0, 0});
  EXPECT_EQ(calls, (std::vector<float>{0.0f, 0.25f, 0.5f, 1.0f}));
  // Converting R8G8B8 into A8R8G8B8 sets alpha to 255. Row 2 keeps the zero it was created with.
  EXPECT_EQ(dst->Row<TFColorA>(1)[2].A, 255);
  EXPECT_EQ(dst->Row<TFColorA>(1)[2].R, source->Row<TFColor>(1)[2].R);
  EXPECT_EQ(dst->Row<TFColorA>(2)[0].A, 0);  // not reached

  calls.clear();
  dst->SetOnProgress([&](float f) {
    calls.push_back(f);
    return true;
  });
  // Starting at source x = 3 in a 3-wide source leaves no overlap, so not even the final 1.0 is
  // reported.
  dst->CopyRect(TRect::FromXYWH(0, 0, 3, 4), *source, {3, 0});
  EXPECT_TRUE(calls.empty());
}

// FillRect of a row-pointer bitmap converts an "A8R8G8B8" colour once and repeats it over spans
// longer than its 3072-byte pattern; outside and empty rectangles change nothing.
TEST(SysBitmap, FillRect) {
  // The rectangle's height of 5 clips to row 1, columns 1 to 1998. Full green becomes 0x07E0 in
  // R5G6B5. 2000 two-byte pixels span 4000 bytes, more than one pattern.
  auto wide = test::MakeBitmap(2000, 2, FormatR5G6B5());
  wide->FillRect(TRect::FromXYWH(1, 1, 1998, 5), 0xFF00FF00);
  for (int32_t x = 0; x < 2000; ++x) {
    ASSERT_EQ(wide->Row<uint16_t>(0)[x], 0);
    ASSERT_EQ(wide->Row<uint16_t>(1)[x], (x == 0 || x == 1999) ? 0 : 0x07E0) << x;
  }
  // 1025 pixels of 3 bytes make 3075 bytes, so the last pixel lies past the 3072-byte pattern and
  // must come from repeating it.
  auto rgb = test::MakeBitmap(1025, 1, FormatR8G8B8());
  rgb->FillRect(TRect::FromXYWH(0, 0, 1025, 1), 0x00112233);
  for (int32_t x = 0; x < 1025; ++x) {
    const TFColor p = rgb->Row<TFColor>(0)[x];
    ASSERT_EQ((std::vector<int>{p.B, p.G, p.R}), (std::vector<int>{0x33, 0x22, 0x11})) << x;
  }
  auto small = test::MakeBitmap(3, 3, FormatA8R8G8B8());
  // The first rectangle starts at x = 3, outside a 3-wide bitmap; the second has zero width.
  small->FillRect(TRect::FromXYWH(3, 0, 2, 2), 0xFFFFFFFF);
  small->FillRect(TRect::FromXYWH(1, 1, 0, 2), 0xFFFFFFFF);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(test::RowBytes(*small, y), std::vector<uint8_t>(12));
}

// FillRect of an owned-row bitmap uses the colour raw, by pixel size.
TEST(DirectBitmap, FillRectByPixelSize) {
  struct Case {
    const char* format;
    std::vector<uint8_t> pixel;
  };
  // The rectangle clips to the single pixel (2,1). For Y8 the expected value is the mean of the
  // three low bytes: (48 + 192 + 240) / 3 = 160.
  const uint32_t colour = 0x80F0C030;  // b0 0x30, b1 0xC0, b2 0xF0
  const Case cases[] = {
      {"Y8", {(0x30 + 0xC0 + 0xF0) / 3}}, {"R5G6B5", {0x06, 0xF6}},  // 6 | 48 << 5 | 30 << 11
      {"X1R5G5B5", {0x06, 0x7B}},                                    // 6 | 24 << 5 | 30 << 10
      {"R8G8B8", {0x30, 0xC0, 0xF0}},     {"A8R8G8B8", {0x30, 0xC0, 0xF0, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TDirectBitmap bitmap(3, &GetPixelFormat(c.format), 2);
    bitmap.FillRect(TRect::FromXYWH(2, 1, 5, 5), colour);
    const size_t bpp = c.pixel.size();
    EXPECT_EQ(std::vector<uint8_t>(bitmap.ScanLine(1) + 2 * bpp, bitmap.ScanLine(1) + 3 * bpp),
              c.pixel);
    // The two pixels to its left and all of row 0 stay at their zero start.
    EXPECT_EQ(std::vector<uint8_t>(bitmap.ScanLine(1), bitmap.ScanLine(1) + 2 * bpp),
              std::vector<uint8_t>(2 * bpp));
    EXPECT_EQ(std::vector<uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + 3 * bpp),
              std::vector<uint8_t>(3 * bpp));
  }
}

// The factory chain serves each class from the module that owns it and nothing else.
TEST(BitmapFactory, ChainServesByClass) {
  struct Case {
    const TBitmapClass* requested;
    const char* format;
    const char* made;  // "" for none
  };
  // A requested class of null, TBitmap or TSysBitmap all yield the wrapper. TDibBitmap is refused
  // for B8G8R8 and A8, and TRefBitmap gives nothing here.
  const Case cases[] = {
      {nullptr, "A8R8G8B8", "TSysDirectWrapper"},
      {&TBitmap::StaticClass(), "A8R8G8B8", "TSysDirectWrapper"},
      {&TSysBitmap::StaticClass(), "R8G8B8", "TSysDirectWrapper"},
      {&TSysDirectWrapper::StaticClass(), "Y8", "TSysDirectWrapper"},
      {&TDirectBitmap::StaticClass(), "R5G6B5", "TDirectBitmap"},
      {&TDibBitmap::StaticClass(), "A8R8G8B8", "TDibBitmap"},
      {&TDibBitmap::StaticClass(), "R5G6B5", "TDibBitmap"},
      {&TDibBitmap::StaticClass(), "Y8", "TDibBitmap"},
      {&TDibBitmap::StaticClass(), "B8G8R8", ""},
      {&TDibBitmap::StaticClass(), "A8", ""},
      {&TRefBitmap::StaticClass(), "A8R8G8B8", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.requested ? c.requested->Name : "none") + " " + c.format);
    auto bitmap = CreateBitmap(3, 2, GetPixelFormat(c.format), nullptr, nullptr, c.requested);
    // A null result is compared as the empty string.
    EXPECT_EQ(bitmap ? bitmap->ClassName() : std::string(), c.made);
  }
}

// Copies keep class, format and progress event; converted copies change the format only.
TEST(BitmapFactory, CopiesAndConversions) {
  auto source = test::MakeBitmap(4, 3, FormatR8G8B8());
  FillRandom(*source, 6);
  int calls = 0;
  source->SetOnProgress([&](float) {
    ++calls;
    return true;
  });
  std::unique_ptr<TBitmap> copy = source->CreateCopy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassName(), "TSysDirectWrapper");
  EXPECT_EQ(&copy->Format(), &FormatR8G8B8());
  auto& sysCopy = dynamic_cast<TSysBitmap&>(*copy);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(test::RowBytes(sysCopy, y), test::RowBytes(*source, y));
  EXPECT_GT(calls, 0);  // the copy reports through the same event

  // The conversion changes both class and format here; the DIB pixel gains alpha 255 and keeps the
  // source green.
  std::unique_ptr<TBitmap> dib =
      CreateConverted(*source, &FormatA8R8G8B8(), &TDibBitmap::StaticClass(), nullptr);
  ASSERT_TRUE(dib);
  auto& dibBitmap = dynamic_cast<TDibBitmap&>(*dib);
  EXPECT_EQ(dibBitmap.Row<TFColorA>(2)[3].A, 255);
  EXPECT_EQ(dibBitmap.Row<TFColorA>(2)[3].G, source->Row<TFColor>(2)[3].G);
  EXPECT_EQ(dibBitmap.CreateCopy()->ClassName(), "TDibBitmap");
}

// A device bitmap keeps 4-byte aligned rows top-down: row 0 is the top row of the picture.
TEST(FastDIB, RowsTopDownAndAligned) {
  struct Case {
    int32_t bits, width, pitch;
  };
  // Each pitch is the row's byte length rounded up to a multiple of 4: 3 × 3 = 9 → 12, 3 × 2 = 6 →
  // 8, a 15-bit pixel of 2 bytes → 4, and 5 → 8.
  for (const Case& c :
       {Case{24, 3, 12}, Case{32, 3, 12}, Case{16, 3, 8}, Case{15, 1, 4}, Case{8, 5, 8}}) {
    SCOPED_TRACE(c.bits);
    TFastDIB dib(c.width, 3, c.bits);
    EXPECT_EQ(dib.Pitch(), c.pitch);
  }
  // The heap DIB is handed over with true, while the stack DIB at 740 is passed with false.
  auto* dib = new TFastDIB(2, 3, 32);
  TDibBitmap bitmap(dib, &FormatA8R8G8B8(), true);
  EXPECT_EQ(bitmap.ScanLine(0), dib->Bits());
  EXPECT_EQ(bitmap.ScanLine(2), dib->Bits() + 2 * dib->Pitch());
  EXPECT_EQ(&FormatForBitDepth(16), &FormatR5G6B5());
  EXPECT_EQ(DisplayGreenBits16(), 6);
  // A depth of 12 has no format and aborts.
  EXPECT_NE(AbortMessage([] { FormatForBitDepth(12); }), "");
  TFastDIB other(2, 2, 24);
  // A 24-bit DIB cannot carry a 32-bit format, so construction aborts.
  EXPECT_NE(AbortMessage([&] {
              TDibBitmap wrong(&other, &FormatA8R8G8B8(), false);
            }).find("Pixel Formats Not Compatible"),
            std::string::npos);
}

// A crop is clipped to its source and its rows are the source's memory; an empty crop fails.
TEST(SysBitmap, CropAndWrapperChecks) {
  auto source = test::MakeBitmap(4, 4, FormatA8R8G8B8());
  // The rectangle covers x 2–6 and y -1 to 1. Clipped to the 4 × 4 source it becomes x 2–3 and y
  // 0–1. Crop row 1 is therefore source row 1 moved 2 pixels × 4 bytes = 8.
  TCropBitmap crop(TRect::FromXYWH(2, -1, 5, 3), false, source.get());
  EXPECT_EQ(crop.Width(), 2);
  EXPECT_EQ(crop.Height(), 2);
  EXPECT_EQ(crop.ScanLine(1), source->ScanLine(1) + 8);
  EXPECT_NE(AbortMessage([&] {
              // Starting at x = 4 on a 4-wide source, nothing is left after clipping.
              TCropBitmap empty(TRect::FromXYWH(4, 0, 2, 2), false, source.get());
            }).find("TCropBitmap.Create - Bitmap is Empty"),
            std::string::npos);
  EXPECT_NE(AbortMessage([] {
              TSysDirectWrapper none(nullptr, false);
            }).find("TSysDirectWrapper.Create - Bitmap not Assigned"),
            std::string::npos);
  // A zero width aborts as well.
  EXPECT_NE(AbortMessage([] { TDirectBitmap zero(0, &FormatY8(), 1); }), "");
}

}  // namespace
}  // namespace orv
