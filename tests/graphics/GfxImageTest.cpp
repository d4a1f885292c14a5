#include "graphics/GfxImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "graphics/BitmapFactory.h"
#include "graphics/BmpTestUtil.h"
#include "graphics/DirectBitmap.h"
#include "graphics/Image.h"
#include "graphics/ImageLoaders.h"
#include "graphics/PixelRegistry.h"
#include "graphics/StoreTestUtil.h"
#include "graphics/SysBitmap.h"

namespace orv {
namespace {

using test::BitmapBytes;
using test::StreamOf;

class GfxImage : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
};

// Window bits of -15 make deflate write a raw stream with no zlib header or checksum. The buffer
// is sized by deflateBound, so one Z_FINISH call ends the stream, and z.total_out then trims the
// buffer.
std::vector<uint8_t> DeflateRaw(const std::vector<uint8_t>& data) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A text is its length in 16 bits, low byte first, followed by its bytes with no terminator.
void PutText(std::vector<uint8_t>& d, const std::string& text) {
  test::Put16(d, uint32_t(text.size()));
  d.insert(d.end(), text.begin(), text.end());
}

std::vector<uint8_t> Container(const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::vector<uint8_t>& payload) {
  // Magic, then the field count, then each key and value; the payload follows the last field
  // directly, with no length of its own.
  std::vector<uint8_t> d = {'K', 'A', 'G', 'F'};
  test::Put16(d, uint32_t(fields.size()));
  for (const auto& [key, value] : fields) {
    PutText(d, key);
    PutText(d, value);
  }
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// A 3 x 2 32-bit BMP with alpha, stored bottom row first.
std::vector<uint8_t> SmallBmp() {
  test::TBmpLayout layout;
  layout.Width = 3;
  layout.Height = 2;
  layout.BitCount = 32;
  // Each row is 3 pixels of 4 bytes, 12 bytes, already a multiple of four, so no padding is added.
  // The last pixel of each row has alpha 0 and the others do not, so the alpha counts as real and
  // is kept.
  layout.Pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 0,
                   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 0};
  return test::BuildBmp(layout);
}

// Dropping any one of File, Width, Height or OriginalSize makes the container refused below; Tool
// is extra and is only kept.
const std::vector<std::pair<std::string, std::string>> kFields = {
    {"File", "C:\\pictures\\logo.png"},
    {"Width", "3"},
    {"Height", "2"},
    {"OriginalSize", "1234"},
    {"Tool", "kept, not used"}};

// A container built here (raw deflate of a BMP) decodes to the BMP's pixels, top row first and
// alpha as stored; the store announces the name it was opened by and the container's size.
TEST_F(GfxImage, ContainerDecodes) {
  auto stream = StreamOf(Container(kFields, DeflateRaw(SmallBmp())));
  TRef<TBitmapStore> store = LoadImageStore(*stream, u"logo.kagfx", {});
  ASSERT_TRUE(store);
  auto* gfx = dynamic_cast<TGfxBitmapStore*>(store.Get());
  ASSERT_NE(gfx, nullptr);
  EXPECT_EQ(gfx->Params().Name, u"logo.kagfx");
  EXPECT_EQ(gfx->Params().Width, 3);
  EXPECT_EQ(gfx->Params().Height, 2);
  EXPECT_EQ(gfx->Params().Format, &FormatA8R8G8B8());
  TBitmap& level0 = store->GetMipLevel(0);
  EXPECT_EQ(&level0.Format(), &FormatA8R8G8B8());
  // Expected top row first, so the second stored row, 21 to 31, leads.
  EXPECT_EQ(BitmapBytes(level0),
            (std::vector<uint8_t>{21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 0,
                                  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 0}));
  // Asking for level 0 with the direct bitmap class yields a TDirectBitmap.
  EXPECT_NE(
      dynamic_cast<TDirectBitmap*>(&store->GetMipLevel(0, nullptr, &TDirectBitmap::StaticClass())),
      nullptr);
  // Level 1 of the 3-pixel-wide picture is 2 wide, so halving rounds up.
  EXPECT_EQ(store->GetMipLevel(1).Width(), 2);
}

TEST_F(GfxImage, FieldsAreKept) {
  auto stream = StreamOf(Container(kFields, DeflateRaw(SmallBmp())));
  std::unique_ptr<TGfxImage> image = TGfxImage::Read(*stream);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->File(), u"C:\\pictures\\logo.png");
  EXPECT_EQ(image->OriginalSize(), 1234);
  EXPECT_EQ(image->Field(u"Tool"), u"kept, not used");
  // Field names match case-sensitively: "tool" finds nothing.
  EXPECT_FALSE(image->Field(u"tool").has_value());
  EXPECT_TRUE(image->HasPayload());
}

// Containers that lack a required field, state a bad number or a size beyond the caps, or are cut
// in their fields are declined, and the stream is back where it was.
TEST_F(GfxImage, RequiredFieldsEnforced) {
  const std::vector<uint8_t> payload = DeflateRaw(SmallBmp());
  auto without = [&](const std::string& key) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : kFields) {
      if (field.first != key) fields.push_back(field);
    }
    return Container(fields, payload);
  };
  auto with = [&](const std::string& key, const std::string& value) {
    auto fields = kFields;
    for (auto& field : fields) {
      if (field.first == key) field.second = value;
    }
    return Container(fields, payload);
  };
  // A container without payload, minus its last 3 bytes, ends inside the value of its last field.
  std::vector<uint8_t> cut = Container(kFields, {});
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> badMagic = Container(kFields, payload);
  // Byte 3 is the last letter of the magic.
  badMagic[3] = 'X';
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no File", without("File")},
      {"no Width", without("Width")},
      {"no Height", without("Height")},
      {"no OriginalSize", without("OriginalSize")},
      {"Width not a number", with("Width", "3px")},
      {"OriginalSize empty", with("OriginalSize", "")},
      {"Height zero", with("Height", "0")},
      {"huge", with("Width", "100000")},
      {"fields cut", cut},
      {"wrong magic", badMagic},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = StreamOf(c.bytes);
    EXPECT_FALSE(LoadPictureContainer(*stream, u"x.kagfx"));
    // Every refusal must leave the stream at position 0.
    EXPECT_EQ(stream->GetPosition(), 0);
  }
}

// A container whose payload fails to inflate (or is no BMP) stands in with a grey bitmap of its
// announced size, logged once.
TEST_F(GfxImage, DamagedPayloadStandsIn) {
  std::vector<uint8_t> payload = DeflateRaw(SmallBmp());
  std::vector<uint8_t> garbled = payload;
  // Every byte after the first two is flipped with 0x5A, corrupting the deflate stream.
  for (size_t i = 2; i < garbled.size(); ++i) garbled[i] ^= 0x5A;
  struct {
    const char* name;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"no payload", {}},
      {"garbled deflate", garbled},
      {"not a BMP", DeflateRaw(std::vector<uint8_t>(100, 7))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TLogCapture log;
    auto stream = StreamOf(Container(kFields, c.payload));
    TRef<TBitmapStore> store = LoadImageStore(*stream, u"x.kagfx", {});
    ASSERT_TRUE(store);
    TBitmap& level0 = store->GetMipLevel(0);
    EXPECT_EQ(level0.Width(), 3);
    EXPECT_EQ(level0.Height(), 2);
    EXPECT_EQ(BitmapBytes(level0)[0], 0x80);
    // Asking again, in another format and for level 1, must not log the damage a second time.
    store->GetMipLevel(0, &FormatR8G8B8());
    store->GetMipLevel(1);
    EXPECT_EQ(log.Lines.size(), 1u);
  }
}

// Inflating stops at its limit instead of filling memory.
TEST_F(GfxImage, InflateIsBounded) {
  const std::vector<uint8_t> zeros(1 << 20, 0);
  const std::vector<uint8_t> packed = DeflateRaw(zeros);
  // A megabyte of zeros packs small, yet with a 4096-byte limit the result is no value at all
  // rather than a cut one.
  EXPECT_FALSE(InflateRaw(packed, 4096).has_value());
  // A limit equal to the inflated size is enough, so output may reach the limit exactly.
  auto whole = InflateRaw(packed, zeros.size());
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), zeros.size());
}

}  // namespace
}  // namespace orv
