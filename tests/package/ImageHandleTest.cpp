#include "package/ImageHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"
#include "package/MappedFileSource.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class TFakeStore : public TPictureStore {
 public:
  explicit TFakeStore(std::string content) : content(std::move(content)) {}
  std::string content;
};

std::string ContentOf(const accessor::TOrvImage& image) {
  return static_cast<const TFakeStore&>(image.Store()).content;
}

// "Decodes" a stream by taking its bytes; bytes starting with "bad" are no picture.
class TFakeDecoder : public TPictureDecoder {
 public:
  TRef<TPictureStore> Decode(TStream& stream, std::u16string_view,
                             const TOrientationHook&) override {
    ++decodes;
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    stream.ReadExact(bytes.data(), bytes.size());
    if (bytes.rfind("bad", 0) == 0) return nullptr;
    if (bytes.rfind("throw", 0) == 0) throw EStreamReadError();
    return MakeRef<TFakeStore>(bytes);
  }
  std::atomic<int> decodes{0};
};

class TFakePainter : public TPlaceholderPainter {
 public:
  TRef<TPictureStore> Paint(const std::array<TWideString, 4>& lines, uint32_t first,
                            uint32_t second, float factor) override {
    ++paints;
    EXPECT_EQ(first, 0xFFFFFF00u);
    EXPECT_EQ(second, 0xFF0000FFu);
    EXPECT_EQ(factor, 0.25f);
    return MakeRef<TFakeStore>(
        WideToUTF8(lines[0] + u"|" + lines[1] + u"|" + lines[2] + u"|" + lines[3]));
  }
  int paints = 0;
};

// Names stored in memory, matched without regard to case, like a package.
class TMemorySource : public TFileSource {
 public:
  explicit TMemorySource(std::map<std::u16string, std::string> files) : m_files(std::move(files)) {}
  TObjectPtr<TStream> Open(std::u16string_view name) override {
    for (const auto& [key, bytes] : m_files) {
      if (UpperCase(key) != UpperCase(name)) continue;
      TObjectPtr<TStream> stream(new TMemoryStream);
      stream->WriteExact(bytes.data(), bytes.size());
      stream->SetPosition(0);
      return stream;
    }
    return nullptr;
  }

 private:
  std::map<std::u16string, std::string> m_files;
};

class ImageRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPictureDecoder(&m_decoder);
    SetPlaceholderPainter(&m_painter);
    m_source = MakeRef<TMemorySource>(std::map<std::u16string, std::string>{
        {u"C:\\show\\a.jpg", "picture a"}, {u"broken.jpg", "bad bytes"}, {u"throws.jpg", "throw"}});
  }
  void TearDown() override {
    SetPictureDecoder(nullptr);
    SetPlaceholderPainter(nullptr);
    EXPECT_EQ(LivingImageHandleCount(), 0);
  }

  TFakeDecoder m_decoder;
  TFakePainter m_painter;
  TRef<TMemorySource> m_source;
};

// Two accessors on one source share one handle and one decode; case does not matter in a package.
TEST_F(ImageRegistry, OneDecodePerNameAndSource) {
  TFileAccessor first(m_source);
  TObjectPtr<TFileAccessor> second = first.Clone();
  auto a = OpenImage(first, u"C:\\show\\a.jpg");
  auto b = OpenImage(*second, u"c:\\SHOW\\A.JPG");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(&a->Handle(), &b->Handle());
  EXPECT_EQ(a->StoreRef(), b->StoreRef());
  EXPECT_EQ(m_decoder.decodes, 1);
  EXPECT_EQ(LivingImageHandleCount(), 1);

  // A clone shares the handle too; the handle lives until the last image object goes.
  auto c = b->Clone();
  a.reset();
  b.reset();
  EXPECT_EQ(LivingImageHandleCount(), 1);
  c.reset();
  EXPECT_EQ(LivingImageHandleCount(), 0);

  // After all have let go, the picture is decoded again.
  EXPECT_TRUE(OpenImage(first, u"C:\\show\\a.jpg"));
  EXPECT_EQ(m_decoder.decodes, 2);
}

TEST_F(ImageRegistry, DifferentSourcesGetTheirOwnHandles) {
  TRef<TMemorySource> other =
      MakeRef<TMemorySource>(std::map<std::u16string, std::string>{{u"C:\\show\\a.jpg", "other"}});
  TFileAccessor first(m_source), second(other);
  auto a = OpenImage(first, u"C:\\show\\a.jpg");
  auto b = OpenImage(second, u"C:\\show\\a.jpg");
  ASSERT_TRUE(a && b);
  EXPECT_NE(&a->Handle(), &b->Handle());
  EXPECT_EQ(ContentOf(*a), "picture a");
  EXPECT_EQ(ContentOf(*b), "other");
}

// A missing name gives the "not found" placeholder, an undecodable one the "load error"
// placeholder; neither is attempted again while its handle lives.
TEST_F(ImageRegistry, Placeholders) {
  TFileAccessor accessor(m_source);
  auto missing = OpenImage(accessor, u"C:\\show\\gone.jpg");
  ASSERT_TRUE(missing);
  EXPECT_EQ(ContentOf(*missing), "Image not Found:|gone.jpg|Path:|C:\\show\\");
  auto again = OpenImage(accessor, u"C:\\show\\gone.jpg");
  EXPECT_EQ(m_painter.paints, 1);
  EXPECT_EQ(missing->Handle().LoadCount(), 1);

  auto broken = OpenImage(accessor, u"broken.jpg");
  ASSERT_TRUE(broken);
  EXPECT_EQ(ContentOf(*broken), "Image load Error:|broken.jpg|Path:|");
}

// An error that escapes the decoder reaches the caller and leaves nothing behind.
TEST_F(ImageRegistry, DecoderErrorsPropagateWithoutLeaks) {
  TFileAccessor accessor(m_source);
  EXPECT_THROW(OpenImage(accessor, u"throws.jpg"), EStreamReadError);
  EXPECT_EQ(LivingImageHandleCount(), 0);
  EXPECT_THROW(OpenImage(accessor, u"throws.jpg"), EStreamReadError);
  EXPECT_EQ(m_painter.paints, 0);
}

TEST_F(ImageRegistry, NoPainterMeansNoPicture) {
  SetPlaceholderPainter(nullptr);
  TFileAccessor accessor(m_source);
  EXPECT_FALSE(OpenImage(accessor, u"gone.jpg"));
}

// Providers are asked before the file, in registration order.
TEST_F(ImageRegistry, ProviderBeatsFile) {
  auto declining = m_source->RegisterImageProvider(
      [](TFileSource&, std::u16string_view) { return TRef<TPictureStore>(); });
  auto provider = m_source->RegisterImageProvider([](TFileSource&, std::u16string_view name) {
    return name.starts_with(u"C:\\show\\") ? TRef<TPictureStore>(MakeRef<TFakeStore>("made"))
                                           : TRef<TPictureStore>();
  });
  TFileAccessor accessor(m_source);
  auto a = OpenImage(accessor, u"C:\\show\\a.jpg");
  ASSERT_TRUE(a);
  EXPECT_EQ(ContentOf(*a), "made");
  EXPECT_EQ(m_decoder.decodes, 0);
  a.reset();

  provider.reset();  // unregistered: the file answers again
  auto b = OpenImage(accessor, u"C:\\show\\a.jpg");
  EXPECT_EQ(ContentOf(*b), "picture a");
}

// On disk, "a.jpg" and "A.jpg" are two files and two pictures.
TEST_F(ImageRegistry, CaseVariantsOnDiskAreDifferentPictures) {
  const fs::path root = fs::temp_directory_path() / "orv_imagehandle_case";
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "a.jpg") << "lower";
  std::ofstream(root / "A.jpg") << "upper";
  {
    TFileAccessor accessor(MakeRef<TMappedFileSource>(root.string()));
    auto lower = OpenImage(accessor, u"a.jpg");
    auto upper = OpenImage(accessor, u"A.jpg");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(ContentOf(*lower), "lower");
    EXPECT_EQ(ContentOf(*upper), "upper");
    EXPECT_EQ(m_decoder.decodes, 2);
  }
  fs::remove_all(root);
}

// Threads asking for one picture at once wait for the first load and share it.
TEST_F(ImageRegistry, ConcurrentRequestsShareOneDecode) {
  TFileAccessor accessor(m_source);
  // Every thread keeps what it got until all are done, so the handle lives throughout; the
  // threads start together, so the first load races.
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  std::atomic<bool> go{false};
  std::vector<std::vector<TObjectPtr<accessor::TOrvImage>>> kept(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      std::vector<TObjectPtr<accessor::TOrvImage>>& mine = kept[i];
      while (!go) std::this_thread::yield();
      for (int j = 0; j < 50; ++j) {
        auto image = OpenImage(accessor, u"C:\\show\\a.jpg");
        if (image && ContentOf(*image) == "picture a") ++ok;
        mine.push_back(std::move(image));
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  kept.clear();
  EXPECT_EQ(ok, 400);
  EXPECT_EQ(m_decoder.decodes, 1);
}

}  // namespace
}  // namespace orv
