#include "model/OrvSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/IniStorage.h"
#include "foundation/Utf8.h"
#include "model/ShowFixture.h"
#include "model/SlideRandomList.h"

namespace orv {
namespace {

using test::TShowFixture;

struct TExpectedSlide {
  double s, e, t, n, v;
};

struct TTimelineCase {
  const char* name;
  const char* project;
  std::vector<TExpectedSlide> slides;
  double total;
  TRepeatMode repeat;
};

// Three slides, each with its own transition so that nothing depends on pool picks: into slide 0
// class 2 for 700 ms, into slide 1 class 3 for 1,000 ms (longer than the slide), none into
// slide 2.
constexpr const char* kPersonalSlides =
    "[slide1]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=2\nEffectTime=700\n"
    "[slide2]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=3\nEffectTime=1000\n"
    "[slide3]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=0\nEffectTime=900\n";

std::string Project(const std::string& main, const std::string& slides = kPersonalSlides) {
  return "[main]\n" + main + slides;
}

// The timeline of small projects: ends from "opt_synchpos", transitions cut to their slide, the
// next transition of the last slide wrapping only in a repeating show.
TEST(OrvSource, TimelineTable) {
  const std::string threeSlides =
      "opt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=2500\nopt_synchpos3=6000\n";
  const std::vector<std::pair<std::string, TTimelineCase>> cases = {
      {Project("opt_slidescount=2\nopt_synchpos1=2000\nopt_synchpos2=5000\n", ""),
       {"two plain slides",
        "",
        {{0, 2000, 0, 0, 2000}, {2000, 5000, 0, 0, 5000}},
        5000,
        TRepeatMode::Repeat}},
      {Project(threeSlides),
       {"repeat wraps the last transition",
        "",
        {{0, 2000, 700, 1000, 3000}, {2000, 2500, 500, 0, 2500}, {2500, 6000, 0, 700, 6700}},
        6000,
        TRepeatMode::Repeat}},
      {Project(threeSlides + "opt_repeat=close\n"),
       {"close has no transition after the end",
        "",
        {{0, 2000, 700, 1000, 3000}, {2000, 2500, 500, 0, 2500}, {2500, 6000, 0, 0, 6000}},
        6000,
        TRepeatMode::Close}},
      {Project(threeSlides + "opt_repeat=stop\n"),
       {"stop",
        "",
        {{0, 2000, 700, 1000, 3000}, {2000, 2500, 500, 0, 2500}, {2500, 6000, 0, 0, 6000}},
        6000,
        TRepeatMode::Stop}},
      {Project(threeSlides + "opt_repeat=Close\n"),
       {"repeat mode compared exactly",
        "",
        {{0, 2000, 700, 1000, 3000}, {2000, 2500, 500, 0, 2500}, {2500, 6000, 0, 700, 6700}},
        6000,
        TRepeatMode::Repeat}},
      {Project("opt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=3000\nopt_fx_enable=1\n"
               "opt_fx_time=1500\nopt_fx_eff4=12\n",
               ""),
       {"pooled transitions with one class",
        "",
        {{0, 1000, 1000, 1500, 2500}, {1000, 3000, 1500, 1500, 4500}},
        3000,
        TRepeatMode::Repeat}},
      {Project("opt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=3000\nopt_fx_enable=1\n"
               "opt_fx_time=0\nopt_fx_eff4=12\n",
               ""),
       {"a global time of 0 disables effects",
        "",
        {{0, 1000, 0, 0, 1000}, {1000, 3000, 0, 0, 3000}},
        3000,
        TRepeatMode::Repeat}},
      {Project("opt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=3000\n",
               "[slide1]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=-1\nEffectTime=400\n"
               "[slide2]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=-1\nEffectTime=400\n"),
       {"pool class with effects disabled is no transition",
        "",
        {{0, 1000, 0, 0, 1000}, {1000, 3000, 0, 0, 3000}},
        3000,
        TRepeatMode::Repeat}},
      {Project("opt_slidescount=2\nopt_synchpos1=0\n"),
       {"no slide ends: a show of length 0",
        "",
        {{0, 0, 0, 1000, 1000}, {0, 0, 0, 700, 700}},
        0,
        TRepeatMode::Repeat}},
  };
  for (const auto& [text, c] : cases) {
    SCOPED_TRACE(c.name);
    TShowFixture show(text);
    TOrvSource& source = show.Source();
    ASSERT_EQ(source.SlideCount(), static_cast<std::int32_t>(c.slides.size()));
    EXPECT_EQ(source.TotalLength(), c.total);
    EXPECT_EQ(source.RepeatMode(), c.repeat);
    for (size_t i = 0; i < c.slides.size(); ++i) {
      SCOPED_TRACE(i);
      TSlideInfo info;
      EXPECT_EQ(source.GetTiming(static_cast<std::int32_t>(i), info), 0);
      EXPECT_EQ(info.start, c.slides[i].s);
      EXPECT_EQ(info.end, c.slides[i].e);
      EXPECT_EQ(info.transitionIn, c.slides[i].t);
      EXPECT_EQ(info.nextTransition, c.slides[i].n);
      EXPECT_EQ(info.visibleEnd, c.slides[i].v);
    }
  }
}

// The virtual records before the show, and later loops shifted by the total length.
TEST(OrvSource, VirtualRecordsAndLoops) {
  TShowFixture show(
      Project("opt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=2500\nopt_synchpos3=6000\n"));
  TOrvSource& source = show.Source();
  TSlideInfo info;
  EXPECT_EQ(source.GetTiming(-1, info), -1);
  EXPECT_EQ(info.start, -1073741823.0);
  EXPECT_EQ(info.end, 0);
  EXPECT_EQ(info.transitionIn, 0);
  EXPECT_EQ(info.nextTransition, 700);
  EXPECT_EQ(info.visibleEnd, 700);
  for (std::int32_t k : {-2, -5, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(source.GetTiming(k, info), -1);
    EXPECT_EQ(info.start, -2147483647.0);
    EXPECT_EQ(info.end, -1073741823.0);
    EXPECT_EQ(info.nextTransition, 0);
    EXPECT_EQ(info.visibleEnd, -1073741823.0);
  }
  EXPECT_EQ(source.GetTiming(5, info), 1);
  EXPECT_EQ(info.start, 2500 + 6000);
  EXPECT_EQ(info.end, 6000 + 6000);
  EXPECT_EQ(info.transitionIn, 0);
  EXPECT_EQ(info.visibleEnd, 6700 + 6000);
  EXPECT_EQ(source.GetTiming(std::numeric_limits<std::int32_t>::max(), info), 715827882);
}

// Decreasing slide ends cannot be timed.
TEST(OrvSource, DecreasingEndsAreIncorrectTime) {
  try {
    TShowFixture show(Project("opt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=1999\n"));
    show.Source();
    FAIL() << "no error";
  } catch (const EOrvSourceError& e) {
    EXPECT_STREQ(e.what(), "Incorrect time");
  }
}

// A show without slides opens (its options are read) but refuses to be timed; a negative count
// means no slides, an absurd one is refused.
TEST(OrvSource, SlideCountLimits) {
  {
    TShowFixture show(Project("opt_slidescount=0\nopt_pausewheninactive=0\n"));
    TOrvSource& source = show.Source();
    EXPECT_EQ(source.SlideCount(), 0);
    EXPECT_FALSE(source.PauseWhenInactive());
    TSlideInfo info;
    EXPECT_THROW(source.GetTiming(0, info), EOrvSourceError);
    EXPECT_THROW(source.GetTiming(-1, info), EOrvSourceError);
    EXPECT_THROW(source.SlideAt(10), EOrvSourceError);
    EXPECT_THROW(source.GetTransition(0), EOrvSourceError);
    EXPECT_THROW(source.GetEndAction(0), EOrvSourceError);
  }
  {
    TShowFixture show(Project("opt_slidescount=-4\n"));
    EXPECT_EQ(show.Source().SlideCount(), 0);
  }
  {
    TShowFixture show(Project("opt_slidescount=100000\n", ""));
    EXPECT_EQ(show.Source().SlideCount(), 100000);
  }
  TShowFixture tooMany(Project("opt_slidescount=100001\n", ""));
  EXPECT_THROW(tooMany.Source(), EOrvSourceError);
  // No main section at all: every option takes its default.
  TShowFixture empty("[slide1]\npicture=a.jpg\n");
  EXPECT_EQ(empty.Source().SlideCount(), 0);
  EXPECT_EQ(empty.Source().RepeatMode(), TRepeatMode::Repeat);
  EXPECT_TRUE(empty.Source().PauseWhenInactive());
}

// SlideAt: boundaries belong to the earlier slide, zero-length slides on a boundary are never
// found, later loops are found arithmetically, and hopeless times end the search at once.
TEST(OrvSource, SlideAtTable) {
  TShowFixture show(Project(
      "opt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=2000\nopt_synchpos3=5000\n", ""));
  TOrvSource& source = show.Source();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::int32_t>> cases = {
      {-5, -1},    {0, -1},    {-1073741823, -1}, {-1073741824, -1}, {-inf, -1},  {nan, -1},
      {0.001, 0},  {2000, 0},  {2000.001, 2},     {5000, 2},         {5000.5, 3}, {7000, 3},
      {7000.5, 5}, {10000, 5}, {1e9 + 1, 600000}, {inf, 2147483645},
  };
  for (const auto& [t, k] : cases) {
    SCOPED_TRACE(t);
    EXPECT_EQ(source.SlideAt(t), k);
  }
}

// In a show of length 0 no positive time lies inside a slide: the search stops at the last one.
TEST(OrvSource, SlideAtInZeroLengthShow) {
  TShowFixture show(Project("opt_slidescount=2\n", ""));
  EXPECT_EQ(show.Source().SlideAt(0), -1);
  EXPECT_EQ(show.Source().SlideAt(1), 1);
  EXPECT_EQ(show.Source().SlideAt(1e12), 1);
}

// Slide ids: "slideid", else the picture's file name without folder and extension; a missing
// section gives an empty id.
TEST(OrvSource, SlideIds) {
  TShowFixture show(
      "[main]\nopt_slidescount=4\n"
      "[slide1]\nSlideID=intro\npicture=C:\\pics\\x.jpg\n"
      "[slide2]\nPicture=C:\\My pictures\\Sea View.final.jpg\n"
      "[slide3]\npicture=noext\n");
  const std::vector<TWideString> ids = {u"intro", u"Sea View.final", u"noext", u""};
  for (size_t i = 0; i < ids.size(); ++i) {
    TSlideInfo info;
    show.Source().GetTiming(static_cast<std::int32_t>(i), info);
    EXPECT_EQ(info.id, ids[i]) << i;
  }
}

// A pick with one class whose text has two characters alternates between them: the first pick
// takes the odd position ("2"), the next the even one ("1"), and so on. Every pick is new.
TEST(OrvSource, PoolPicksAlternateParity) {
  SetProcessRandomSeed(11);
  for (const char* text : {"12", "1234", "ABCDEFGH"}) {
    SCOPED_TRACE(text);
    TShowFixture show(Project(std::string("opt_slidescount=3\nopt_synchpos1=10\nopt_synchpos2=20\n"
                                          "opt_synchpos3=30\nopt_fx_enable=1\nopt_fx_time=5\n"
                                          "opt_fx_eff7=") +
                                  text + "\n",
                              ""));
    TOrvSource& source = show.Source();
    // Building the timeline made an even number of picks, so the next one is odd again.
    for (int pick = 0; pick < 12; ++pick) {
      const TTransition tr = source.GetTransition(pick);
      EXPECT_EQ(tr.effectClass, 6);
      EXPECT_EQ(tr.durationMs, 5);
      // Types 1-8 sit at text positions 0-7 for these texts, types 9-16 likewise.
      const std::int32_t position = (tr.effectType - 1) % 8;
      EXPECT_EQ(position % 2, pick % 2 == 0 ? 1 : 0) << "pick " << pick;
      EXPECT_GE(tr.params.randomSeed, 0);
      EXPECT_LT(tr.params.randomSeed, 1 << 24);
    }
  }
  SetProcessRandomSeed(std::nullopt);
}

// Pooled classes: every pass through the active classes visits each of them once, and a seeded
// run repeats exactly.
TEST(OrvSource, PoolPassesVisitEveryClass) {
  const std::string project = Project(
      "opt_slidescount=1\nopt_synchpos1=10\nopt_fx_enable=1\nopt_fx_time=5\n"
      "opt_fx_eff1=1\nopt_fx_eff3=2\nopt_fx_eff9=3\nopt_fx_eff18=4\n",
      "");
  auto picks = [&](std::uint64_t seed) {
    SetProcessRandomSeed(seed);
    TShowFixture show(project);
    std::vector<std::int32_t> classes;
    // Creation made two picks (the slide's T and N); finish that pass first.
    for (int i = 0; i < 2; ++i) show.Source().GetTransition(0);
    for (int i = 0; i < 12; ++i) classes.push_back(show.Source().GetTransition(0).effectClass);
    return classes;
  };
  const std::vector<std::int32_t> first = picks(5);
  for (int pass = 0; pass < 3; ++pass) {
    std::set<std::int32_t> seen(first.begin() + pass * 4, first.begin() + pass * 4 + 4);
    EXPECT_EQ(seen, (std::set<std::int32_t>{0, 2, 8, 17}));
  }
  EXPECT_EQ(picks(5), first);
  SetProcessRandomSeed(std::nullopt);
}

// A slide's own transition: its class, the type of the first character of "Effect_Type", its
// time, and its parameter overrides; class -1 draws from the pool without the overrides.
TEST(OrvSource, PersonalTransitions) {
  TShowFixture show(
      "[main]\nopt_slidescount=6\nopt_fx_enable=1\nopt_fx_time=900\nopt_fx_eff2=5\n"
      "opt_fx_swapdepth=9\nopt_fx_broomoffset=37.6\nopt_fx_smoothline=100\n"
      "opt_fx_rollusebackcolor=1\nopt_fx_rollbackcolor=$0000FF\n"
      "[slide1]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=5\nEffect_Type=-1\nEffectTime=300\n"
      "EffectSwapDepth=2.5\nEffectRollVariants=2\n"
      "[slide2]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=7\nEffect_Type=cab\nEffectTime=300\n"
      "EffectUseSmoothline=1\nEffectSmoothline=250\nEffectRollBackColor=$00FF00\n"
      "[slide3]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=-1\nEffectTime=444\n"
      "EffectSwapDepth=2.5\n"
      "[slide4]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=3\nEffectTime=300\n"
      "[slide5]\nUsePersonal=0\nPers_Effect=1\nEffect_Class=3\nEffectTime=300\n"
      "[slide6]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=0\nEffectTime=300\n");
  TOrvSource& source = show.Source();
  const TEffectParams& global = source.GlobalEffectParams();
  EXPECT_FLOAT_EQ(global.swapDepth, 9);
  EXPECT_FLOAT_EQ(global.broomOffset, 0.376f);
  EXPECT_FLOAT_EQ(global.smoothLineWidth, 0.1f);
  EXPECT_EQ(global.rollBackColour, (TBgrColour{0, 0, 255}));

  TTransition t = source.GetTransition(0);
  EXPECT_EQ(t.effectClass, 5);
  EXPECT_EQ(t.effectType, 1);
  EXPECT_EQ(t.durationMs, 300);
  EXPECT_FLOAT_EQ(t.params.swapDepth, 2.5f);
  EXPECT_FLOAT_EQ(t.params.broomOffset, 0.38f);  // the global 37.6 rounded
  EXPECT_EQ(t.params.rollVariants, 0);
  EXPECT_FLOAT_EQ(t.params.smoothLineWidth, 0.1f);

  t = source.GetTransition(1);
  EXPECT_EQ(t.effectClass, 7);
  EXPECT_EQ(t.effectType, 11);
  EXPECT_FLOAT_EQ(t.params.smoothLineWidth, 0.25f);
  EXPECT_EQ(t.params.rollBackColour, (TBgrColour{0, 255, 0}));

  t = source.GetTransition(2);
  EXPECT_EQ(t.effectClass, 1);
  EXPECT_EQ(t.effectType, 5);
  EXPECT_EQ(t.durationMs, 444);
  EXPECT_FLOAT_EQ(t.params.swapDepth, 9);

  t = source.GetTransition(3);
  EXPECT_EQ(t.effectClass, 3);
  EXPECT_EQ(t.effectType, 1);

  t = source.GetTransition(4);  // not personal: the pool, with the global time
  EXPECT_EQ(t.effectClass, 1);
  EXPECT_EQ(t.durationMs, 900);

  t = source.GetTransition(5);
  EXPECT_EQ(t.effectClass, 0);
  EXPECT_EQ(t.durationMs, 0);
  EXPECT_EQ(t.params.randomSeed, 0);
  EXPECT_EQ(source.TransitionLength(5), 0);
  EXPECT_EQ(source.GetTransition(-1).effectClass, 0);  // -1 is slide 5
}

// The characters of an effect text and the types they name.
TEST(OrvSource, EffectTypeCharacters) {
  const std::vector<std::pair<char16_t, std::int32_t>> cases = {{u'1', 1},  {u'8', 8}, {u'9', 1},
                                                                {u'0', 1},  {u'A', 9}, {u'h', 16},
                                                                {u'H', 16}, {u'i', 1}, {u'-', 1}};
  for (const auto& [c, type] : cases) EXPECT_EQ(EffectTypeOfChar(c), type) << char(c);
  EXPECT_EQ(TEffGroup(u"1Ahz").Types(), (1u << 0) | (1u << 8) | (1u << 15));
  EXPECT_TRUE(TEffGroup(u"").Empty());
}

// End actions: the show's manual setting, a slide's own "pause" and "loop" (with the loop
// length E - S - T), and texts that give no action.
TEST(OrvSource, EndActionsAndRunApps) {
  TShowFixture show(
      "[main]\nopt_slidescount=6\nopt_manualshow=1\nopt_synchpos1=1000\nopt_synchpos2=5000\n"
      "opt_synchpos3=6000\nopt_synchpos4=7000\nopt_synchpos5=8000\nopt_synchpos6=9000\n"
      "[slide1]\n"
      "[slide2]\nUsePersonal=1\nPers_EndAction=loop\nPers_Effect=1\nEffect_Class=2\nEffectTime="
      "800\n"
      "Pers_RunApp=1\nRunAppFN=tool.exe\n"
      "[slide3]\nUsePersonal=1\nPers_EndAction=\nPers_RunApp=1\nRunAppFN=\n"
      "[slide4]\nUsePersonal=1\nPers_EndAction=Pause\n"
      "[slide5]\nUsePersonal=1\n"
      "[slide6]\nUsePersonal=0\nPers_EndAction=loop\nPers_RunApp=1\nRunAppFN=tool.exe\n");
  TOrvSource& source = show.Source();
  const std::vector<std::pair<bool, double>> expected = {
      {true, 0}, {true, 5000 - 1000 - 800}, {true, 0}, {false, 0}, {false, 0}, {true, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TEndAction action = source.GetEndAction(static_cast<std::int32_t>(i));
    EXPECT_EQ(action.stop, expected[i].first);
    EXPECT_EQ(action.loopLengthMs, expected[i].second);
  }
  EXPECT_TRUE(source.GetRunApp(1).has);
  EXPECT_EQ(source.GetRunApp(1).program, u"tool.exe");
  EXPECT_FALSE(source.GetRunApp(2).has);
  EXPECT_FALSE(source.GetRunApp(5).has);
}

// A random playing order is a permutation, made once per project path for the whole process;
// without a project path the order is the project's.
TEST(OrvSource, PlayingOrder) {
  const std::string slides =
      "[slide1]\nslideid=a\n[slide2]\nslideid=b\n[slide3]\nslideid=c\n[slide4]\nslideid=d\n"
      "[slide5]\nslideid=e\n[slide6]\nslideid=f\n[slide7]\nslideid=g\n[slide8]\nslideid=h\n";
  auto ids = [&](const std::string& main) {
    TShowFixture show("[main]\nopt_slidescount=8\n" + main + slides);
    std::string order;
    for (std::int32_t k = 0; k < 8; ++k) {
      TSlideInfo info;
      show.Source().GetTiming(k, info);
      order += WideToUTF8(info.id);
    }
    return order;
  };
  EXPECT_EQ(ids("opt_random=1\n"), "abcdefgh");
  const std::string path = "ProjectFilePath=/shows/order-test-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(&slides)) + ".orv\n";
  EXPECT_EQ(ids(path), ids(path + "opt_random=0\n"));
  const std::string randomPath = "opt_random=1\nProjectFilePath=/shows/random-order-test-" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(&slides)) + "\n";
  SetProcessRandomSeed(3);
  const std::string shuffled = ids(randomPath);
  SetProcessRandomSeed(4);
  EXPECT_EQ(ids(randomPath), shuffled);
  SetProcessRandomSeed(std::nullopt);
  std::string sorted = shuffled;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, "abcdefgh");
  EXPECT_NE(shuffled, "abcdefgh");  // 1 in 40,320 for a fixed seed: checked once, stays so
}

// The shuffle sorts by key ascending; among equal keys the last one is moved to the end.
TEST(SlideRandomList, ShuffleByKeys) {
  std::vector<std::int32_t> order = {0, 1, 2, 3, 4};
  TPlayingOrders::ShuffleByKeys(order, {50, 10, 50, 0, 20});
  EXPECT_EQ(order, (std::vector<std::int32_t>{3, 1, 4, 0, 2}));
  TSlideRandomList& list = TPlayingOrders::Ensure(u"/extend-test", 2, false);
  EXPECT_EQ(TPlayingOrders::EntryAt(list, 4), 4);
  EXPECT_EQ(TPlayingOrders::Snapshot(list), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

// A screen-saver program rewrites the main section; any other program marks it as no screen
// saver.
TEST(OrvSource, ScreenSaverRewritesOptions) {
  {
    TShowFixture show("[main]\nopt_repeat=close\nopt_slidescount=1\n", "C:\\shows\\Sea.SCR");
    EXPECT_TRUE(show.Source().IsScreenSaver());
    EXPECT_EQ(show.Source().RepeatMode(), TRepeatMode::Repeat);
    const TIniSection* main = show.Source().Document().FindSection(u"main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->ReadString(u"opt_ssaver", u""), u"1");
    EXPECT_EQ(main->ReadString(u"opt_fcp", u""), u"0");
    EXPECT_EQ(main->ReadString(u"opt_hidecursor", u""), u"1");
    EXPECT_EQ(main->ReadString(u"opt_scr_full", u""), u"1");
  }
  TShowFixture show("[main]\nopt_ssaver=1\n", "/usr/bin/orvplay");
  EXPECT_FALSE(show.Source().IsScreenSaver());
  EXPECT_EQ(show.Source().Document().FindSection(u"main")->ReadString(u"opt_ssaver", u""), u"0");
  EXPECT_FALSE(IsScreenSaverPath("/x.scr/show"));
  EXPECT_TRUE(IsScreenSaverPath("show.scr"));
}

}  // namespace
}  // namespace orv
