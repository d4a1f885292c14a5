#include "composition/RootItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "composition/DrawContainer.h"
#include "render/OrvFilter.h"
#include "render/RecordingDrawer.h"

namespace orv {
namespace {

// An item that writes its name into the recording drawer when drawn.
class TNamedItem : public TDrawItem {
 public:
  explicit TNamedItem(std::string name) : m_name(std::move(name)) {}
  void Draw(TDeviceDrawer& drawer) override {
    static_cast<test::TRecordingDrawer&>(drawer).Record("draw " + m_name);
  }
  std::string m_name;
};

// Slide A: 0..1000, visible to 1200; B: 1000..2000 (transition in 200), visible to 2200;
// C: 2000..3000. The effect classes of B and C are chosen per case.
struct TShow {
  TRef<TTiming> timing = MakeRef<TTiming>(0);
  TNamedItem overlay{"overlay"};
  TOrvFilter fb, fc;
  std::vector<std::unique_ptr<TDrawContainer>> owned;

  TShow(int classB, int classC) {
    fb.EffectClass = classB;
    fc.EffectClass = classC;
    Add(0, {0, 1000, 0, 200, 1200, {}}, "A", nullptr);
    Add(1, {1000, 2000, 200, 200, 2200, {}}, "B", &fb);
    Add(2, {2000, 3000, 200, 0, 3000, {}}, "C", &fc);
  }
  void Add(int32_t number, TSlideInfo record, const char* name, TOrvFilter* params) {
    owned.push_back(std::make_unique<TDrawContainer>(
        timing, number, record, 0, TObjectPtr<TDrawItem>(new TNamedItem(name)), nullptr, params));
  }
  // Containers from..to (inclusive) as the list handed to Compose.
  std::vector<TDrawContainer*> List(int from, int to) {
    std::vector<TDrawContainer*> list;
    for (int i = from; i <= to; ++i) list.push_back(owned[static_cast<size_t>(i)].get());
    return list;
  }
};

std::string Names(const TRootItem& root) {
  std::string text;
  for (int i = 0; i < root.Count(); ++i) {
    if (!text.empty()) text += ",";
    const auto* item = dynamic_cast<const TNamedItem*>(root.Child(i));
    text += item != nullptr ? item->m_name : "-";
  }
  return text;
}

// What the root shows for a time: one slide, a preview of the next transition, a running
// transition with its elapsed time, no transition for effect class 0, nothing before the start.
TEST(RootItem, DecisionTable) {
  struct TCase {
    const char* name;
    int classB;
    double now;
    int from, to;
    bool found;
    const char* children;
    int paramsOf;  // -1 none, 1 B, 2 C
    bool preview, inTransition;
    double elapsed;
  };
  const std::vector<TCase> cases = {
      {"A alone, B has an effect: preview", 5, 500, 0, 1, true, "A,B,overlay", 1, true, false, 0},
      {"transition A to B", 5, 1100, 0, 1, true, "A,B,overlay", 1, false, true, 100},
      {"effect class 0: A stays", 0, 1100, 0, 1, true, "A,overlay", -1, false, false, 0},
      {"B alone, last container", 5, 1300, 0, 1, true, "B,overlay", -1, false, false, 0},
      {"before the first slide", 5, -5, 0, 1, false, "", -1, false, false, 0},
      {"no containers", 5, 500, 0, -1, false, "", -1, false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TShow show(c.classB, 5);
    show.timing->SetNow(c.now);
    TRootItem root(false, 0x123456);
    EXPECT_EQ(root.AsFrameRoot()->RootBackground(), 0x123456u);
    auto list = show.List(c.from, c.to);
    EXPECT_EQ(root.Compose(list.data(), static_cast<int>(list.size()), &show.overlay), c.found);
    EXPECT_EQ(Names(root), c.children);
    TOrvFilter* expected = c.paramsOf == 1 ? &show.fb : c.paramsOf == 2 ? &show.fc : nullptr;
    EXPECT_EQ(root.TransitionParams(), expected);
    EXPECT_EQ(root.Preview(), c.preview);
    EXPECT_EQ(root.InTransition(), c.inTransition);
    // What a drawer with its own frame routine reads is the same composition.
    const TFrameRoot* frame = root.AsFrameRoot();
    ASSERT_NE(frame, nullptr);
    const auto children = frame->RootChildren();
    ASSERT_EQ(children.size(), static_cast<size_t>(root.Count()));
    for (int i = 0; i < root.Count(); ++i)
      EXPECT_EQ(children[static_cast<size_t>(i)], root.Child(i));
    EXPECT_EQ(frame->RootTransition(), expected);
    EXPECT_EQ(frame->RootNoEffect(), c.preview);
    if (expected != nullptr) {
      EXPECT_EQ(expected->ElapsedMs, c.elapsed);
    }
  }
}

// Right after a running transition the next composition shows no preview (once); unchanged
// children and elapsed time leave the root unchanged.
TEST(RootItem, NoPreviewRightAfterTransitionAndChangeFlags) {
  TShow show(5, 5);
  TRootItem root(false);
  show.timing->SetNow(1100);
  auto ab = show.List(0, 1);
  ASSERT_TRUE(root.Compose(ab.data(), 2, &show.overlay));
  EXPECT_TRUE(root.IsChanged());
  EXPECT_TRUE(root.Compose(ab.data(), 2, &show.overlay));
  EXPECT_FALSE(root.IsChanged());  // same children, same elapsed time

  show.timing->SetNow(1300);
  auto bc = show.List(1, 2);
  ASSERT_TRUE(root.Compose(bc.data(), 2, &show.overlay));
  EXPECT_EQ(Names(root), "B,overlay");
  EXPECT_TRUE(root.IsChanged());
  ASSERT_TRUE(root.Compose(bc.data(), 2, &show.overlay));
  EXPECT_EQ(Names(root), "B,C,overlay");
  EXPECT_TRUE(root.Preview());
}

// Drawing: a transition goes to the drawer with both slides and the preview flag, then the other
// children; without parameters every child that is there is drawn in order; a container whose
// slide failed (no item) draws nothing.
TEST(RootItem, DrawThroughTheDrawer) {
  TShow show(5, 5);
  TRootItem root(false);
  show.timing->SetNow(1100);
  auto ab = show.List(0, 1);
  root.Compose(ab.data(), 2, &show.overlay);
  test::TRecordingDrawer drawer;
  root.Draw(drawer);
  ASSERT_GE(drawer.Calls.size(), 2u);
  EXPECT_EQ(drawer.Calls[0].rfind("DrawTransition out in class=5", 0), 0u) << drawer.Calls[0];
  EXPECT_NE(drawer.Calls[0].find("elapsed=100"), std::string::npos);
  std::vector<std::string> firstDraws;
  for (const auto& call : drawer.Calls)
    if (call.rfind("draw ", 0) == 0) firstDraws.push_back(call);
  EXPECT_EQ(firstDraws,
            (std::vector<std::string>{"draw overlay"}));  // the slides went to DrawTransition

  TShow broken(0, 0);
  broken.owned[0] =
      std::make_unique<TDrawContainer>(broken.timing, 0, TSlideInfo{0, 1000, 0, 0, 1000, {}}, 0,
                                       TObjectPtr<TDrawItem>(), nullptr, nullptr);
  broken.timing->SetNow(500);
  auto single = broken.List(0, 0);
  TRootItem root2(false);
  EXPECT_TRUE(root2.Compose(single.data(), 1, &broken.overlay));
  drawer.ClearCalls();
  root2.Draw(drawer);
  std::vector<std::string> draws;
  for (const auto& call : drawer.Calls)
    if (call.rfind("draw ", 0) == 0) draws.push_back(call);
  EXPECT_EQ(draws, (std::vector<std::string>{"draw overlay"}));
}

}  // namespace
}  // namespace orv
