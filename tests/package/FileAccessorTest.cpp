#include "package/FileAccessor.h"

#include <gtest/gtest.h>

#include "foundation/MemoryStream.h"
#include "package/LoadHook.h"
#include "package/PartialStream.h"

namespace orv {
namespace {

TObjectPtr<TStream> MemoryStreamOf(const std::string& bytes) {
  TObjectPtr<TStream> stream(new TMemoryStream);
  stream->WriteExact(bytes.data(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

class TOneFileSource : public TFileSource {
 public:
  TObjectPtr<TStream> Open(std::u16string_view name) override {
    ++opens;
    return name == u"present" ? MemoryStreamOf("content") : nullptr;
  }
  int opens = 0;
};

std::string ReadAll(TStream& stream) {
  std::string out(static_cast<size_t>(stream.GetSize()), '\0');
  stream.ReadExact(out.data(), out.size());
  return out;
}

// The source answers first; the fallback only for names the source does not have.
TEST(FileAccessor, FallbackOnlyForMissingNames) {
  TRef<TOneFileSource> source = MakeRef<TOneFileSource>();
  TFileAccessor accessor(source);
  int fallbacks = 0;
  accessor.SetFallback([&](std::u16string_view) {
    ++fallbacks;
    return MemoryStreamOf("generated");
  });
  TObjectPtr<TStream> present = OpenStream(accessor, u"present");
  TObjectPtr<TStream> missing = OpenStream(accessor, u"missing");
  ASSERT_TRUE(present && missing);
  EXPECT_EQ(ReadAll(*present), "content");
  EXPECT_EQ(ReadAll(*missing), "generated");
  EXPECT_EQ(fallbacks, 1);
  // Streams of the source come wrapped so that reading them calls the load hook.
  EXPECT_NE(dynamic_cast<TPartialStream*>(present.get()), nullptr);
}

// A clone shares the source but neither the fallback nor the startup name.
TEST(FileAccessor, CloneSharesOnlyTheSource) {
  TRef<TOneFileSource> source = MakeRef<TOneFileSource>();
  TFileAccessor accessor(source);
  accessor.SetFallback([](std::u16string_view) { return MemoryStreamOf("generated"); });
  accessor.SetStartupName(u"present");
  TObjectPtr<TFileAccessor> clone = accessor.Clone();
  EXPECT_EQ(&clone->Source(), &accessor.Source());
  EXPECT_FALSE(clone->Fallback());
  EXPECT_TRUE(clone->StartupName().empty());
  EXPECT_FALSE(OpenStream(*clone, u"missing"));
  EXPECT_EQ(source->RefCount(), 3);  // the test, the accessor, the clone
}

TEST(FileAccessor, RealFilesAndMissingOnes) {
  TObjectPtr<TFileAccessor> accessor = CreateRealFileAccessor();
  const std::string self = std::string(ORV_SOURCE_DIR) + "/tests/package/FileAccessorTest.cpp";
  TObjectPtr<TStream> stream = OpenStream(*accessor, std::u16string(self.begin(), self.end()));
  ASSERT_TRUE(stream);
  EXPECT_GT(stream->GetSize(), 0);
  EXPECT_FALSE(OpenStream(*accessor, u"/nonexistent/file.jpg"));
  EXPECT_FALSE(OpenStream(*accessor, u"C:\\Windows\\win.ini"));
  const std::string folder = std::string(ORV_SOURCE_DIR) + "/tests";
  EXPECT_FALSE(OpenStream(*accessor, std::u16string(folder.begin(), folder.end())));  // a folder
}

}  // namespace
}  // namespace orv
