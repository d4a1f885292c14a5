/*
 * Checks that TOrvSlideHost reads the show identity from a source file named "ExeGUID" and rejects
 * malformed contents, and that it answers with the slide-size and eye-point callbacks given to it.
 * It also checks button pictures looked up under a name prefix, action tests that can be replaced,
 * and the image provider it withdraws when destroyed. Each case builds its own show, so no state
 * carries over between cases.
 */
#include "model/OrvSlideHost.h"

#include <gtest/gtest.h>

#include <string>

#include "model/SlideTestUtil.h"

namespace orv {
namespace {

using test::SolidPicture;
using test::TSlideShow;

// Lays out a 32-bit count in little-endian order, then each UTF-16 unit as a low byte followed by
// a high byte; ExeGuid(3, u"{a}") gives 4 count bytes and 6 text bytes.
std::string ExeGuid(int32_t count, std::u16string_view text) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(uint32_t(count) >> (8 * i));
  for (const char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
  return bytes;
}

TEST(OrvSlideHost, ShowIdentityFromExeGuid) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char16_t* Identity;
  };
  // The identity is the first `count` characters. A count larger than the text, a negative one, or
  // fewer than four bytes in all yields an empty identity rather than a partial one.
  const TCase cases[] = {
      {"whole", ExeGuid(3, u"{a}"), u"{a}"},
      {"longer than its count", ExeGuid(2, u"{a}"), u"{a"},
      {"count beyond the bytes", ExeGuid(4, u"{a}"), u""},
      {"huge count", ExeGuid(0x7FFFFFFF, u"{a}"), u""},
      {"negative count", ExeGuid(-1, u"{a}"), u""},
      {"no count", std::string("\x01\x00", 2), u""},
      {"empty", ExeGuid(0, u""), u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSlideShow show;
    show.Source().Files[u"ExeGUID"] = c.Bytes;
    EXPECT_EQ(show.Host().ShowIdentity(), c.Identity);
  }
  // A show with no ExeGUID file also reports an empty identity.
  TSlideShow none;
  EXPECT_EQ(none.Host().ShowIdentity(), u"");
}

TEST(OrvSlideHost, CallbacksAndButtonPictures) {
  InitGraphics();
  auto source = MakeRef<test::TMemorySource>();
  auto face = SolidPicture(4, 2, 0xFFFFFFFF);
  source->Pictures[u"faces/ok.png"] = face->StoreRef();
  // Answers only names present in the source's Pictures map and returns null otherwise, so the
  // host's button lookup can find only "faces/ok.png".
  auto provider = source->RegisterImageProvider(
      [&](TFileSource&, std::u16string_view name) -> TRef<TPictureStore> {
        auto found = source->Pictures.find(name);
        return found != source->Pictures.end() ? found->second : nullptr;
      });
  TObjectPtr<TFileAccessor> accessor(new TFileAccessor(source));
  {
    TOrvSlideHost host(
        accessor.get(),
        [] {
          return TVector3F{1, 2, -3};
        },
        [] {
          return TSize{320, 240};
        },
        u"faces/", false);
    EXPECT_EQ(host.GetSlideSize().Width, 320);
    EXPECT_EQ(host.GetSlideSize().Height, 240);
    EXPECT_EQ(host.GetEyePoint(), (TVector3F{1, 2, -3}));
    EXPECT_DOUBLE_EQ(host.LevelFactor(), double(1.3333f));
    // Only "faces/ok.png" exists, so this lookup succeeds only if the "faces/" prefix given to the
    // host is put in front of the button name.
    auto picture = host.OpenButtonPicture(u"ok.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 4);
    EXPECT_TRUE(host.IsAction(u"nextslide"));
    EXPECT_FALSE(host.IsAction(u""));
    // Once replaced, the test alone decides, so the built-in "nextslide" stops counting as an
    // action.
    host.SetActionTest([](std::u16string_view text) { return text == u"exit"; });
    EXPECT_FALSE(host.IsAction(u"nextslide"));
  }
  // The host unregistered its provider: generated names are no longer answered.
  EXPECT_FALSE(source->AskProviders(u"Mask: faces/ok.png"));
}

}  // namespace
}  // namespace orv
