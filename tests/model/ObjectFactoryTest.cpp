#include "model/ObjectFactory.h"

#include <gtest/gtest.h>

#include "model/OrvObjectTestUtil.h"

namespace orv {
namespace {

using test::TProbe;
using test::TProbeFactory;
using test::TTestSlide;

// A kind module adds its names by chaining: its factory answers them and passes every other name
// to the one it replaced; uninstalling restores the previous set.
TEST(ObjectFactory, ChainsInstalledFactories) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  EXPECT_EQ(CreateObject(u"probe", *slide, u"{1}"), nullptr);
  {
    TProbeFactory probes;
    TOrvObjectFactory previous;
    previous = InstallObjectFactory([&previous](std::u16string_view lowerClass, TOrvObject& parent,
                                                const TWideString& guid) -> TOrvObject* {
      if (lowerClass == u"mask") {
        return &TOrvObject::Create<TProbe>(parent, guid, TOrvObjectKind::Mask);
      }
      return previous ? previous(lowerClass, parent, guid) : nullptr;
    });
    TOrvObject* mask = CreateObject(u"mask", *slide, u"{2}");
    TOrvObject* probe = CreateObject(u"probe", *slide, u"{3}");
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(mask->Kind(), TOrvObjectKind::Mask);
    EXPECT_EQ(probe->Guid(), u"{3}");
    EXPECT_EQ(CreateObject(u"button", *slide, u"{4}"), nullptr);
    ASSERT_EQ(slide->ChildCount(), 2u);
    EXPECT_EQ(&slide->Child(1), probe);
    InstallObjectFactory(std::move(previous));
  }
  EXPECT_EQ(CreateObject(u"probe", *slide, u"{5}"), nullptr);
}

}  // namespace
}  // namespace orv
