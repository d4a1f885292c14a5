#include "graphics/ImageLoaders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/BitmapFactory.h"
#include "graphics/BmpTestUtil.h"
#include "graphics/GfxImage.h"
#include "graphics/Image.h"
#include "graphics/JpegImage.h"
#include "graphics/PictureTestUtil.h"
#include "graphics/StoreTestUtil.h"
#include "package/FileAccessor.h"
#include "package/ImageHandle.h"

namespace orv {
namespace {

using test::StreamOf;

class PictureLoaders : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
};

std::vector<uint8_t> SmallBmp() {
  test::TBmpLayout layout;
  layout.Width = 2;
  layout.Height = 2;
  layout.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  return test::BuildBmp(layout);
}

std::vector<uint8_t> SmallContainer() {
  std::vector<uint8_t> d = {'K', 'A', 'G', 'F'};
  test::Put16(d, 4);
  for (const char* text : {"File", "a.bmp", "Width", "2", "Height", "2", "OriginalSize", "70"}) {
    test::Put16(d, uint32_t(strlen(text)));
    d.insert(d.end(), text, text + strlen(text));
  }
  d.push_back(0x03);  // an empty raw deflate block: fails as a BMP later, fine as a container
  d.push_back(0x00);
  return d;
}

TEST(NameExtension, FromLastDot) {
  EXPECT_EQ(NameExtension(u"a/b.c/photo.JPG"), ".JPG");
  EXPECT_EQ(NameExtension(u"photo"), "");
  EXPECT_EQ(NameExtension(u"dir.x/photo"), ".x/photo");
  EXPECT_EQ(NameExtension(u"photo."), ".");
}

// The registry tries the container, the BMP file and the JPEG file in order, each only for its
// extensions; a name without an extension is offered to all of them.
TEST_F(PictureLoaders, RegistryOrderAndExtensions) {
  const std::vector<uint8_t> jpeg = test::ReadFileBytes(test::DataPath("photo_grey.jpg"));
  enum TKind { None, Container, Bmp, Jpeg };
  struct {
    const char* name;
    std::u16string file;
    std::vector<uint8_t> bytes;
    TKind want;
  } cases[] = {
      {".bmp holding a container", u"a.bmp", SmallContainer(), Container},
      {".bmp holding a BMP", u"a.bmp", SmallBmp(), Bmp},
      {".DIB in capitals", u"a.DIB", SmallBmp(), Bmp},
      {".png not a container", u"a.png", SmallBmp(), None},
      {".gif holding a container", u"a.gif", SmallContainer(), Container},
      {".jpg", u"a.jpg", jpeg, Jpeg},
      {".JFIF in capitals", u"a.JFIF", jpeg, Jpeg},
      {".jpg holding a BMP", u"a.jpg", SmallBmp(), None},
      {"no extension, JPEG", u"photo", jpeg, Jpeg},
      {"no extension, BMP", u"photo", SmallBmp(), Bmp},
      {"unknown extension", u"a.txt", jpeg, None},
      {"empty", u"a.jpg", {}, None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = StreamOf(c.bytes);
    TRef<TBitmapStore> store = LoadImageStore(*stream, c.file, {});
    TKind kind = None;
    if (dynamic_cast<TGfxBitmapStore*>(store.Get()))
      kind = Container;
    else if (dynamic_cast<TJpegBitmapStore*>(store.Get()))
      kind = Jpeg;
    else if (dynamic_cast<TWrapperBitmapStore*>(store.Get()))
      kind = Bmp;
    EXPECT_EQ(kind, c.want);
    if (!store) {
      EXPECT_EQ(stream->GetPosition(), 0);
    }
  }
  const std::vector<TImageLoader> loaders = ImageLoaders();
  ASSERT_GE(loaders.size(), 3u);
  EXPECT_EQ(loaders[0].Extensions.front(), ".kagfx");
  EXPECT_EQ(loaders[1].Extensions.front(), ".bmp");
  EXPECT_EQ(loaders[2].Extensions.front(), ".jpg");
}

TEST_F(PictureLoaders, LoadImageWrapsTheStore) {
  auto stream = StreamOf(SmallBmp());
  std::unique_ptr<TImage> image = LoadImage(*stream, u"small.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 2);
  EXPECT_EQ(image->Params().Name, u"small.bmp");
  EXPECT_EQ(test::BitmapBytes(image->GetMipLevel(0)),
            (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

// The file accessor decodes pictures through the loaders, turned by its source's rotation hook;
// a file that is no picture gets the accessor's placeholder path (no store from us) and a log line.
TEST_F(PictureLoaders, AccessorOpensPicturesThroughLoaders) {
  InstallPictureDecoder();
  test::TTempDir dir("image-loaders");
  std::filesystem::copy_file(test::PhotoPath("Landscape_6.jpg"), dir.File("turned.jpg"));
  test::WriteFileBytes(dir.File("broken.jpg"), std::vector<uint8_t>(64, 0x42));

  TObjectPtr<TFileAccessor> accessor = CreateRealFileAccessor();
  accessor->Source().SetOrientationHook(
      [](std::u16string_view name, int32_t& width, int32_t& height) {
        if (name.ends_with(u"turned.jpg")) {
          std::swap(width, height);
          return TPictureTurn::QuarterTurn6;
        }
        return TPictureTurn::None;
      });
  const std::string turned = dir.File("turned.jpg");
  std::unique_ptr<TImage> image =
      ImageFromAccessor(OpenImage(*accessor, std::u16string(turned.begin(), turned.end())));
  ASSERT_NE(image, nullptr);
  EXPECT_NE(dynamic_cast<TJpegBitmapStore*>(&image->Store()), nullptr);
  // Its later decoding work yields to the load hook while a show plays.
  EXPECT_TRUE(image->Store().LoadHookAttached());
  EXPECT_EQ(image->Width(), 1800);
  EXPECT_EQ(image->Height(), 1200);
  EXPECT_EQ(image->GetMipLevel(3).Width(), 225);

  test::TLogCapture log;
  const std::string broken = dir.File("broken.jpg");
  auto placeholder = OpenImage(*accessor, std::u16string(broken.begin(), broken.end()));
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_NE(log.Lines[0].find("could not be decoded"), std::string::npos);
  // Without a placeholder painter installed there is no picture at all.
  if (placeholder) {
    EXPECT_EQ(dynamic_cast<TBitmapStore*>(&placeholder->Store()), nullptr);
  }
}

}  // namespace
}  // namespace orv
